// The reply parser on its own, line by line: any line after any other, with any reads in flight.
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoicomm/replyparser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const quint8 nSetup = input.TakeByte();
    const CDevCommands commands(nSetup & 0x01 ? "ast_" : "", QString::number(nSetup >> 1));
    CReplyParser parser(commands);
    QByteArray lastLine;
    while (!input.AtEnd()) {
        const quint8 nWhat = input.TakeByte();
        const QByteArray line = input.TakeField();
        const T_DevReply reply =
            nWhat & 0x01 ? parser.ParseTail(line, lastLine) : parser.ParseLine(line, lastLine);
        // A value is always a part of what the device printed.
        if (reply.value.size() > line.size() + lastLine.size())
            std::abort();
        if (nWhat & 0x02)
            parser.ForgetParamRead();
        lastLine = line;
    }
    return 0;
}
