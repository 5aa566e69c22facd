#pragma once

#include <QByteArray>

class QAbstractSocket;

// Writes bytes to a connected socket, straight to its descriptor while the socket's own write buffer
// is empty. Handing every short write to that buffer switches the write notifier on and off again
// each time, which costs more than the write itself. Whatever the kernel does not take at once, and
// any error, goes through the socket's buffered write, which also reports a broken connection the
// usual way. Returns false when the socket refused the buffered rest.
bool WriteToSocket(QAbstractSocket& socket, const QByteArray& bytes);
