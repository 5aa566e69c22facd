// Dredd hooks of the contract test (contract.sh): they make every documented answer happen, in the
// order the OpenAPI file lists them, against one hoi-cli serve with the demo installation.
//
// - 401: the request goes without the bearer token that every other request carries.
// - 404: the scene's name is one no scene has.
// - 400, 413, 415: a body that is not an object, one over 64 KB, a body sent as text/plain.
// - 409: a search runs (started here), so the console is busy.
// - 202 of an operation: the console is idle first, so that the operation can start.
// - The event stream never ends by itself, and Dredd would wait for its end: the hooks check its status,
//   Content-Type and first bytes themselves, and the documented example's form, then tell Dredd to skip
//   it (or fail it, with what was wrong).
// Before every request that could start something, the previous operation has ended; after the last
// one, the hooks wait for it too, so the server is idle when it is stopped.
const hooks = require('hooks');
const http = require('http');

const kBase = new URL(process.env.HOI_CONTRACT_SERVER || 'http://127.0.0.1:8420');
const kToken = process.env.HOI_CONTRACT_TOKEN || '';
const kPollMs = 200;
const kPollTries = 300; // at most one minute for an operation to end
const kStreamMs = 5000;
const kUnknownScene = 'Nowhere';
const kMaxBodyBytes = 64 * 1024;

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

function withoutScene(uri) {
    return uri.replace(/\/scenes\/[^/?]+/, '/scenes/' + kUnknownScene);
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
                          headers: {'Authorization': 'Bearer ' + kToken}});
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
    const bPost = transaction.request.method === 'POST';
    const bEvents = /\/events(\?|$)/.test(transaction.request.uri) && transaction.request.method === 'GET';
    setHeader(transaction, 'Authorization', 'Bearer ' + kToken);
    switch (nStatus) {
    case 401:
        setHeader(transaction, 'Authorization', undefined);
        return callback();
    case 404:
        transaction.request.uri = withoutScene(transaction.request.uri);
        transaction.fullPath = withoutScene(transaction.fullPath);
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
        return makeBusy((error) => {
            if (error)
                transaction.fail = error.message;
            callback();
        });
    default:
        break;
    }
    if (bEvents) {
        const strError = exampleError(transaction.expected.body);
        if (strError) {
            transaction.fail = strError;
            return callback();
        }
        return checkStream(transaction, (strStreamError) => {
            // Dredd would wait for the end of the stream, and cannot send HEAD: what it would check
            // was checked here, so a stream that keeps to the file is not asked again.
            if (strStreamError)
                transaction.fail = strStreamError;
            else
                transaction.skip = true;
            hooks.log(`${transaction.name}: ${strStreamError || 'status, Content-Type and opening checked by the hooks'}`);
            callback();
        });
    }
    if (!bPost)
        return callback();
    // A POST that must be accepted: nothing may run.
    return waitIdle((error) => {
        if (error)
            transaction.fail = error.message;
        callback();
    });
}

hooks.beforeEach((transaction, done) => prepare(transaction, done));

hooks.afterAll((transactions, done) => {
    waitIdle((error) => {
        if (error)
            hooks.log(error.message);
        done();
    });
});
