// The module's connection to one console: the event stream, reconnects with back-off, and the reads
// that bring the model up to date, never more than one at a time.
'use strict'

const { EventEmitter } = require('node:events')
const { ApiClient } = require('./api.js')
const { ConsoleModel } = require('./model.js')

const kMaxBackoffMs = 30000
// A stream that stayed open this long counts as a working connection again.
const kStableMs = 5000

/** What the connection is doing; the module shows it as the instance status. */
const LinkStatus = Object.freeze({
	Connecting: 'connecting',
	Ok: 'ok',
	BadToken: 'bad_token',
	Unreachable: 'unreachable',
})

/**
 * Emits "status" (status, message) when the connection's status changes and "changed" (set of change
 * words of ConsoleModel) after the model changed. `model` is what is known now.
 */
class ConsoleLink extends EventEmitter {
	model = new ConsoleModel()
	api
	#reconnectMs
	#status = LinkStatus.Connecting
	#statusMessage = ''
	#stream = null
	#lastEventId = null
	#failures = 0
	#openedAt = 0
	#reconnectTimer = null
	#stopped = false
	// A full read is needed before the model can be trusted: at the start, after a refused token, and after
	// a read that failed (the events that came meanwhile are gone with it). A "reset" event asks for one too.
	#needsRead = true
	#reading = false
	#readAgain = false
	#queued = null

	constructor({ host, port, token, reconnectMs }) {
		super()
		this.api = new ApiClient({ host, port, token })
		this.#reconnectMs = Math.max(100, reconnectMs || 2000)
	}

	get status() {
		return this.#status
	}

	get statusMessage() {
		return this.#statusMessage
	}

	start() {
		this.#setStatus(LinkStatus.Connecting, '')
		this.#connect()
	}

	stop() {
		this.#stopped = true
		clearTimeout(this.#reconnectTimer)
		if (this.#stream) this.#stream.close()
		this.#stream = null
		this.api.close()
	}

	/** Asks for a full read; one that is running is followed by exactly one more. */
	requestRead() {
		if (this.#stopped) return
		if (this.#reading) {
			this.#readAgain = true
			return
		}
		this.#read()
	}

	#setStatus(status, message) {
		if (status === this.#status && message === this.#statusMessage) return
		this.#status = status
		this.#statusMessage = message
		this.emit('status', status, message)
	}

	#connect() {
		if (this.#stopped) return
		const stream = this.api.openEvents(this.#lastEventId)
		this.#stream = stream
		stream.on('open', () => {
			this.#openedAt = Date.now()
			if (this.#needsRead) this.requestRead()
			else this.#connected()
		})
		stream.on('event', (event) => this.#onEvent(event))
		stream.on('end', (err) => {
			if (this.#stream !== stream) return
			this.#stream = null
			if (!this.#stopped) this.#lost(err)
		})
	}

	#connected() {
		this.#setStatus(LinkStatus.Ok, '')
	}

	#lost(err) {
		const wasOk = this.#status === LinkStatus.Ok
		const lasted = Date.now() - this.#openedAt >= kStableMs
		if (err && err.kind === 'auth') {
			this.#needsRead = true
			this.#setStatus(LinkStatus.BadToken, 'The console refused the token')
		} else if (wasOk && err && err.kind === 'unreachable') {
			// Dropped while all was well: the next stream resumes after the last event.
			this.#setStatus(LinkStatus.Connecting, err.message)
		} else {
			// The next stream resumes after the last event too: a console that restarted meanwhile no
			// longer has that id, and answers "reset", which reads everything again.
			this.#setStatus(LinkStatus.Unreachable, err ? err.message : 'no connection')
		}
		// At once after a stream that had lasted; otherwise the interval, doubled on every failure.
		const delay =
			wasOk && lasted
				? 0
				: Math.min(Math.max(kMaxBackoffMs, this.#reconnectMs), this.#reconnectMs * 2 ** Math.min(this.#failures, 16))
		this.#failures = wasOk && lasted ? 0 : this.#failures + 1
		clearTimeout(this.#reconnectTimer)
		this.#reconnectTimer = setTimeout(() => this.#connect(), delay)
	}

	#onEvent(event) {
		if (event.id !== null && event.id !== undefined) this.#lastEventId = event.id
		if (this.#reading) {
			this.#queued.push(event)
			if (event.type === 'reset' || event.type === 'dropped') this.#readAgain = true
			return
		}
		this.#applyEvents([event])
	}

	#applyEvents(events) {
		const changed = new Set()
		for (const event of events) for (const word of this.model.apply(event)) changed.add(word)
		if (changed.has('refresh')) {
			changed.delete('refresh')
			this.requestRead()
		}
		if (changed.size > 0) this.emit('changed', changed)
	}

	async #read() {
		this.#reading = true
		try {
			do {
				this.#readAgain = false
				this.#queued = []
				const snapshot = await this.#readSnapshot()
				if (this.#stopped) return
				this.model.load(snapshot)
				// Events that came meanwhile may be newer than the snapshot: they are applied on top, in order.
				const queued = this.#queued
				this.#queued = []
				const changed = new Set(['devices', 'online', 'scenes', 'scene', 'routes', 'busy', 'drift', 'result'])
				for (const event of queued) for (const word of this.model.apply(event)) changed.add(word)
				// One of them may tell what the snapshot could not hold yet (a search's end): one more read.
				if (changed.delete('refresh')) this.#readAgain = true
				this.emit('changed', changed)
			} while (this.#readAgain && !this.#stopped)
			this.#needsRead = false
			if (this.#stream) this.#connected()
		} catch (err) {
			if (this.#stopped) return
			// The stream is dropped too, so that one reconnect, with its back-off, brings everything back.
			this.#needsRead = true
			if (this.#stream) {
				const stream = this.#stream
				this.#stream = null
				stream.close()
				this.#lost(err)
			}
		} finally {
			this.#reading = false
			this.#queued = null
		}
	}

	// Endpoints an older console lacks (404) read as empty.
	async #readSnapshot() {
		const optional = (promise) =>
			promise.catch((err) => {
				if (err.status === 404) return null
				throw err
			})
		const health = await this.api.get('/api/v1/health')
		const devices = await this.api.get('/api/v1/devices')
		const scenes = await this.api.get('/api/v1/scenes')
		const routes = await optional(this.api.get('/api/v1/routes'))
		const state = await optional(this.api.get('/api/v1/state'))
		const drift = await optional(this.api.get('/api/v1/drift'))
		return { health, devices, scenes, routes, state, drift }
	}
}

module.exports = { ConsoleLink, LinkStatus }
