// Dredd hooks of the contract test (contract.sh): they make every documented answer happen, in the
// order the OpenAPI file lists them, against one hoi-cli serve with the demo installation.
//
// - 401: the request goes without the bearer token that every other request carries.
// - 404: the scene or device named (in the path or the body) is one that does not exist.
// - 400, 413, 415: a body that is not an object, one over 64 KB, a body sent as text/plain.
// - 204 and 403 of a preflight: from the allowed origin, and from another one.
// - 409: a search runs (started here), so the console is busy.
// - 422: a request the console refuses (kRefused).
// - 2xx of an operation: the console is idle first, so that the operation can start; the live state
//   is read while a search runs, as its example shows.
// - The event stream never ends by itself, and Dredd would wait for its end: the hooks open it with a
//   fresh ticket and check its status, Content-Type and first bytes themselves, and the documented
//   example's form, then tell Dredd to skip it (or fail it, with what was wrong).
// Dredd checks each answer against the documented example: its status, its Content-Type exactly, and
// the keys and value types of its JSON body (the linter checks the examples against their schemas).
// Before every request that could start something, the previous operation has ended; after the last
// one, the hooks wait for it too, so the server is idle when it is stopped.
const hooks = require('hooks');
const http = require('http');

const kBase = new URL(process.env.HOI_CONTRACT_SERVER || 'http://127.0.0.1:8420');
const kToken = process.env.HOI_CONTRACT_TOKEN || '';
const kPollMs = 200;
const kPollTries = 300; // at most one minute for an operation to end
const kStreamMs = 5000;
const kUnknown = 'Nowhere';
// The origin contract.sh allows (api_allowed_origins), as the preflight's example names it.
const kOrigin = 'https://panel.example.net';
const kMaxBodyBytes = 64 * 1024;

// Requests that the demo installation refuses with 422, by method and path ("Empty" is the scene without
// devices that contract.sh adds).
const kRefused = {
    'POST /api/v1/routes': {body: {rx: 'ZTX100-0a1b2c000001', tx: null}}, // not an RX
    'POST /api/v1/check': {body: {scene: 'Empty'}}, // no RX to check
    'POST /api/v1/devices/{id}/cec': {device: 'ZTX100-0a1b2c000001'}, // no CEC on this encoder
    'POST /api/v1/devices/{id}/ir': {device: 'ZRX200-0a1b2c000012'}, // no remote type chosen
    'POST /api/v1/devices/{id}/serial': {device: 'ZTX110-0a1b2c000005'}, // no serial port
    'POST /api/v1/devices/{id}/osd': {device: 'ZRX150-0a1b2c000014'}, // no on-screen display
    'POST /api/v1/scenes/{name}/cec': {scene: 'Empty'}, // no RX to send it to
};

function request(method, path, body, callback) {
    const headers = {'Authorization': 'Bearer ' + kToken};
    if (body !== undefined) {
        headers['Content-Type'] = 'application/json';
        headers['Content-Length'] = Buffer.byteLength(body);
    }
    const req = http.request({host: kBase.hostname, port: kBase.port, method, path, headers, timeout: 5000},
                             (res) => {
                                 let text = '';
                                 res.setEncoding('utf8');
                                 res.on('data', (chunk) => { text += chunk; });
                                 res.on('end', () => callback(null, res.statusCode, text));
                             });
    req.on('timeout', () => req.destroy(new Error(`${method} ${path} timed out`)));
    req.on('error', (error) => callback(error));
    req.end(body);
}

// Calls back once /api/v1/health says nothing runs.
function waitIdle(callback, nTry = 0) {
    request('GET', '/api/v1/health', undefined, (error, nStatus, text) => {
        if (!error && nStatus === 200 && JSON.parse(text).busy === false)
            return callback(null);
        if (nTry >= kPollTries)
            return callback(new Error('the console stayed busy'));
        setTimeout(() => waitIdle(callback, nTry + 1), kPollMs);
    });
}

// A search keeps the console busy for its three probe rounds, seconds longer than the next request.
function makeBusy(callback) {
    waitIdle((error) => {
        if (error)
            return callback(error);
        request('POST', '/api/v1/search', '{"restore": false}', (error2, nStatus) => {
            if (!error2 && nStatus !== 202)
                error2 = new Error(`a search to make the console busy was answered ${nStatus}`);
            callback(error2 || null);
        });
    });
}

function setHeader(transaction, strName, strValue) {
    const headers = transaction.request.headers;
    for (const key of Object.keys(headers)) {
        if (key.toLowerCase() === strName.toLowerCase())
            delete headers[key];
    }
    if (strValue !== undefined)
        headers[strName] = strValue;
}

function setUri(transaction, uri) {
    transaction.fullPath = transaction.fullPath.replace(transaction.request.uri, uri);
    transaction.request.uri = uri;
}

function withDevice(uri, strDevice) {
    return uri.replace(/\/devices\/[^/?]+/, '/devices/' + encodeURIComponent(strDevice));
}

function withScene(uri, strScene) {
    return uri.replace(/\/scenes\/[^/?]+/, '/scenes/' + encodeURIComponent(strScene));
}

// The path of the transaction's name ("/api/v1/scenes/{name} > summary > 200 > type").
function pathOf(transaction) {
    return transaction.name.split(' > ')[0];
}

function withBody(transaction, fnChange) {
    const body = JSON.parse(transaction.request.body || '{}');
    fnChange(body);
    transaction.request.body = JSON.stringify(body);
}

// Replaces the documented ticket with a fresh one and drops the token, as a browser's EventSource does.
function withTicket(transaction, callback) {
    request('POST', '/api/v1/events/ticket', '{}', (error, nStatus, text) => {
        if (error || nStatus !== 201)
            return callback(error || new Error(`a ticket was answered ${nStatus}`));
        const url = new URL(transaction.request.uri, kBase);
        url.searchParams.set('ticket', JSON.parse(text).ticket);
        setUri(transaction, url.pathname + url.search);
        setHeader(transaction, 'Authorization', undefined);
        callback(null);
    });
}

// The documented example of the stream: the opening comment, then blocks of event, id and JSON data.
function exampleError(strExample) {
    const blocks = strExample.split('\n\n').map((block) => block.replace(/\n+$/, '')).filter((block) => block !== '');
    if (blocks.length < 2 || blocks[0] !== ': events of the console')
        return 'the example does not open with ": events of the console" and an event';
    let nLastId = 0;
    for (const block of blocks.slice(1)) {
        const match = /^event: ([a-z]+)\nid: (\d+)\ndata: (.*)$/.exec(block);
        if (!match)
            return `the example's block "${block}" is not one event`;
        if (Number(match[2]) <= nLastId)
            return `the example's ids do not rise at "${block}"`;
        nLastId = Number(match[2]);
        try {
            JSON.parse(match[3]);
        } catch (e) {
            return `the example's data "${match[3]}" is not JSON`;
        }
    }
    return '';
}

// Opens the stream and calls back with what is wrong with its head or first bytes ('' when nothing).
function checkStream(transaction, callback) {
    const strType = transaction.expected.headers['Content-Type'];
    const req = http.get({host: kBase.hostname, port: kBase.port, path: transaction.request.uri,
                          headers: transaction.request.headers});
    const timer = setTimeout(() => finish('the stream sent nothing within 5 s'), kStreamMs);
    let bDone = false;
    function finish(strError) {
        if (bDone)
            return;
        bDone = true;
        clearTimeout(timer);
        req.destroy();
        callback(strError);
    }
    req.on('error', (error) => finish(`the stream failed: ${error.message}`));
    req.on('response', (res) => {
        if (res.statusCode !== 200)
            return finish(`the stream was answered ${res.statusCode}`);
        if (res.headers['content-type'] !== strType)
            return finish(`the stream's Content-Type is "${res.headers['content-type']}", not "${strType}"`);
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => {
            text += chunk;
            if (text.length >= 25)
                finish(text.startsWith(': events of the console\n\n') ? '' :
                                                                        `the stream opened with "${text}"`);
        });
    });
}

function prepare(transaction, callback) {
    const nStatus = Number(transaction.expected.statusCode);
    const strRoute = `${transaction.request.method} ${pathOf(transaction)}`;
    const bPost = transaction.request.method === 'POST';
    const bEvents = strRoute === 'GET /api/v1/events';
    const fnFail = (error) => {
        if (error)
            transaction.fail = error.message;
        callback();
    };
    setHeader(transaction, 'Authorization', 'Bearer ' + kToken);
    if (transaction.request.method === 'OPTIONS') {
        // A browser's preflight carries no token; the refused one comes from a page elsewhere.
        setHeader(transaction, 'Authorization', undefined);
        setHeader(transaction, 'Origin', nStatus === 403 ? 'https://elsewhere.example.org' : kOrigin);
        setHeader(transaction, 'Access-Control-Request-Method', 'POST');
        return callback();
    }
    switch (nStatus) {
    case 401:
        setHeader(transaction, 'Authorization', undefined);
        return callback();
    case 404:
        if (transaction.request.uri.includes('/devices/'))
            setUri(transaction, withDevice(transaction.request.uri, kUnknown));
        else if (transaction.request.uri.includes('/scenes/'))
            setUri(transaction, withScene(transaction.request.uri, kUnknown));
        else if (strRoute === 'POST /api/v1/routes')
            withBody(transaction, (body) => { body.rx = kUnknown; });
        else
            withBody(transaction, (body) => { body.scene = kUnknown; });
        return callback();
    case 400:
        transaction.request.body = '[]';
        return callback();
    case 413:
        transaction.request.body = JSON.stringify({padding: 'x'.repeat(kMaxBodyBytes)});
        return callback();
    case 415:
        setHeader(transaction, 'Content-Type', 'text/plain');
        return callback();
    case 409:
        return makeBusy(fnFail);
    case 422: {
        const refused = kRefused[strRoute];
        if (!refused)
            return fnFail(new Error(`the hooks know no request that ${strRoute} refuses`));
        if (refused.body)
            transaction.request.body = JSON.stringify(refused.body);
        if (refused.device)
            setUri(transaction, withDevice(transaction.request.uri, refused.device));
        if (refused.scene)
            setUri(transaction, withScene(transaction.request.uri, refused.scene));
        return waitIdle(fnFail);
    }
    default:
        break;
    }
    if (bEvents) {
        const strError = exampleError(transaction.expected.body);
        if (strError)
            return fnFail(new Error(strError));
        return withTicket(transaction, (error) => {
            if (error)
                return fnFail(error);
            checkStream(transaction, (strStreamError) => {
                // Dredd would wait for the end of the stream, and cannot send HEAD: what it would check
                // was checked here, so a stream that keeps to the file is not asked again.
                if (strStreamError)
                    transaction.fail = strStreamError;
                else
                    transaction.skip = true;
                hooks.log(`${transaction.name}: ${strStreamError || 'opened with a ticket; status, Content-Type and opening checked by the hooks'}`);
                callback();
            });
        });
    }
    // The live state, with an operation running, as its example shows.
    if (strRoute === 'GET /api/v1/state')
        return makeBusy(fnFail);
    if (!bPost)
        return callback();
    // A POST that must be accepted: nothing may run.
    return waitIdle(fnFail);
}

hooks.beforeEach((transaction, done) => prepare(transaction, done));

hooks.afterAll((transactions, done) => {
    waitIdle((error) => {
        if (error)
            hooks.log(error.message);
        done();
    });
});
