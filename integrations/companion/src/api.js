// The console's control API over HTTP: JSON requests with the bearer token, and the event stream.
'use strict'

const http = require('node:http')
const { EventEmitter } = require('node:events')

const kRequestTimeoutMs = 10000
// The console sends a keep-alive comment every 15 s: a stream quiet for longer than this is dead.
const kStreamSilenceMs = 40000
const kMaxBodyBytes = 8 * 1024 * 1024
const kIdleCloseMs = 20000

/** A refused or failed request. `kind` is "auth" (401), "unreachable" (no answer) or "http". */
class ApiError extends Error {
	constructor(kind, message, status = 0) {
		super(message)
		this.kind = kind
		this.status = status
	}
}

class ApiClient {
	#host
	#port
	#token
	#agent

	constructor({ host, port, token }) {
		this.#host = host
		this.#port = port
		this.#token = token || ''
		// Kept-alive connections serve the requests one after the other; one left idle is closed here
		// before the console closes it (after 30 s), so that no request goes out on a closing connection.
		this.#agent = new http.Agent({ keepAlive: true, maxSockets: 2, timeout: kIdleCloseMs })
	}

	close() {
		this.#agent.destroy()
	}

	#headers(extra) {
		const headers = { Accept: 'application/json', ...extra }
		if (this.#token) headers.Authorization = `Bearer ${this.#token}`
		return headers
	}

	/** Sends one request; resolves to the parsed JSON answer of a 2xx status, else rejects with an ApiError. */
	request(method, path, body) {
		return new Promise((resolve, reject) => {
			const payload = body === undefined ? '' : JSON.stringify(body)
			const headers = this.#headers(method === 'POST' ? { 'Content-Type': 'application/json' } : {})
			headers['Content-Length'] = Buffer.byteLength(payload)
			const req = http.request(
				{ host: this.#host, port: this.#port, method, path, headers, agent: this.#agent, timeout: kRequestTimeoutMs },
				(res) => {
					const chunks = []
					let size = 0
					res.on('data', (chunk) => {
						size += chunk.length
						if (size > kMaxBodyBytes) {
							req.destroy(new ApiError('http', `${method} ${path}: the answer is too large`))
							return
						}
						chunks.push(chunk)
					})
					res.on('end', () => {
						const text = Buffer.concat(chunks).toString('utf8')
						let json = null
						try {
							json = text ? JSON.parse(text) : null
						} catch {
							json = null
						}
						const status = res.statusCode || 0
						if (status >= 200 && status < 300) {
							resolve(json)
							return
						}
						const reason = json && typeof json.error === 'string' ? json.error : `HTTP ${status}`
						reject(new ApiError(status === 401 ? 'auth' : 'http', reason, status))
					})
					res.on('error', (err) => reject(new ApiError('unreachable', err.message)))
				},
			)
			req.on('timeout', () => req.destroy(new ApiError('unreachable', `${method} ${path}: no answer in time`)))
			req.on('error', (err) => reject(err instanceof ApiError ? err : new ApiError('unreachable', err.message)))
			req.end(payload)
		})
	}

	get(path) {
		return this.request('GET', path)
	}

	post(path, body) {
		return this.request('POST', path, body)
	}

	/** Opens the event stream, resuming after `lastEventId` when one is given. */
	openEvents(lastEventId) {
		const extra = { Accept: 'text/event-stream' }
		if (lastEventId) extra['Last-Event-ID'] = lastEventId
		return new EventStream({ host: this.#host, port: this.#port, headers: this.#headers(extra) })
	}
}

/**
 * One connection of the Server-Sent Events stream. Emits "open", "event" ({type, id, data}) and, once,
 * "end" with an ApiError (or null when it was closed here).
 */
class EventStream extends EventEmitter {
	#req = null
	#res = null
	#buffer = ''
	#type = ''
	#data = []
	#id = null
	#silenceTimer = null
	#ended = false

	constructor({ host, port, headers }) {
		super()
		// The stream is read as long as it lasts: no agent, so that it never holds up a request.
		this.#req = http.request({ host, port, method: 'GET', path: '/api/v1/events', headers, agent: false })
		this.#req.on('response', (res) => this.#onResponse(res))
		this.#req.on('error', (err) => this.#end(new ApiError('unreachable', err.message)))
		this.#req.end()
		this.#armSilenceTimer()
	}

	close() {
		this.#end(null)
	}

	#armSilenceTimer() {
		clearTimeout(this.#silenceTimer)
		this.#silenceTimer = setTimeout(
			() => this.#end(new ApiError('unreachable', 'the event stream went silent')),
			kStreamSilenceMs,
		)
	}

	#onResponse(res) {
		this.#res = res
		const status = res.statusCode || 0
		if (status !== 200) {
			res.resume()
			this.#end(new ApiError(status === 401 ? 'auth' : 'http', `the event stream was refused (HTTP ${status})`, status))
			return
		}
		res.setEncoding('utf8')
		this.emit('open')
		res.on('data', (chunk) => {
			this.#armSilenceTimer()
			this.#buffer += chunk
			this.#parse()
		})
		res.on('end', () => this.#end(new ApiError('unreachable', 'the console closed the event stream')))
		res.on('error', (err) => this.#end(new ApiError('unreachable', err.message)))
	}

	// Lines end in LF, CR LF or CR; an empty line dispatches the event gathered so far.
	#parse() {
		for (;;) {
			const match = /\r\n|\r|\n/.exec(this.#buffer)
			if (!match) break
			// A CR at the very end may still be followed by its LF.
			if (match[0] === '\r' && match.index === this.#buffer.length - 1) break
			const line = this.#buffer.slice(0, match.index)
			this.#buffer = this.#buffer.slice(match.index + match[0].length)
			this.#line(line)
			if (this.#ended) return
		}
		if (this.#buffer.length > kMaxBodyBytes) this.#end(new ApiError('http', 'an event line is too long'))
	}

	#line(line) {
		if (line === '') {
			if (this.#data.length > 0) {
				const event = { type: this.#type || 'message', id: this.#id, data: null }
				try {
					event.data = JSON.parse(this.#data.join('\n'))
				} catch {
					event.data = this.#data.join('\n')
				}
				this.emit('event', event)
			}
			this.#type = ''
			this.#data = []
			return
		}
		if (line.startsWith(':')) return
		const colon = line.indexOf(':')
		const field = colon < 0 ? line : line.slice(0, colon)
		let value = colon < 0 ? '' : line.slice(colon + 1)
		if (value.startsWith(' ')) value = value.slice(1)
		if (field === 'event') this.#type = value
		else if (field === 'data') this.#data.push(value)
		else if (field === 'id' && !value.includes('\0')) this.#id = value
	}

	#end(err) {
		if (this.#ended) return
		this.#ended = true
		clearTimeout(this.#silenceTimer)
		this.#req.destroy()
		if (this.#res) this.#res.destroy()
		this.emit('end', err)
	}
}

module.exports = { ApiClient, ApiError }
