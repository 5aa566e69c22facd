// The button-panel module of the HDMI-over-IP matrix console: one instance drives one console through
// its control API.
'use strict'

const { InstanceBase, InstanceStatus, runEntrypoint } = require('@companion-module/base')
const { ConsoleLink, LinkStatus } = require('./link.js')
const defs = require('./definitions.js')

const kStatusOf = {
	[LinkStatus.Connecting]: InstanceStatus.Connecting,
	[LinkStatus.Ok]: InstanceStatus.Ok,
	[LinkStatus.BadToken]: InstanceStatus.AuthenticationFailure,
	[LinkStatus.Unreachable]: InstanceStatus.ConnectionFailure,
}

// A burst of changes to the lists (a search adding devices one by one) sends the definitions at most this
// often.
const kPublishDelayMs = 250

class HoiConsoleInstance extends InstanceBase {
	#link = null
	#signature = null
	#values = {}
	#publishTimer = null
	#publishPending = false

	async init(config, _isFirstInit, secrets) {
		this.#start(config, secrets)
	}

	async configUpdated(config, secrets) {
		this.#stop()
		this.#start(config, secrets)
	}

	async destroy() {
		this.#stop()
	}

	getConfigFields() {
		return [
			{ type: 'textinput', id: 'host', label: 'Console address', width: 8, default: '127.0.0.1' },
			{ type: 'number', id: 'port', label: 'Port', width: 4, min: 1, max: 65535, default: 8420 },
			{
				type: 'secret-text',
				id: 'token',
				label: 'API token (api_token of the console; empty when it has none)',
				width: 12,
				default: '',
			},
			{
				type: 'number',
				id: 'reconnect',
				label: 'Reconnect interval (seconds; doubled after every failed try, up to 30 s)',
				width: 6,
				min: 0.1,
				max: 60,
				step: 0.1,
				default: 2,
			},
		]
	}

	#start(config, secrets) {
		config = config || {}
		const link = new ConsoleLink({
			// An IPv6 address may be given in brackets, as in the console's api_listen.
			host: String(config.host || '127.0.0.1').trim().replace(/^\[(.*)\]$/, '$1'),
			port: Number(config.port) || 8420,
			token: String((secrets && secrets.token) || ''),
			reconnectMs: Math.round((Number(config.reconnect) || 2) * 1000),
		})
		this.#link = link
		this.#signature = null
		this.#values = {}
		link.on('status', (status, message) => {
			this.updateStatus(kStatusOf[status], message || null)
			if (status === LinkStatus.BadToken || status === LinkStatus.Unreachable) this.log('warn', message)
		})
		link.on('changed', (changed) => this.#onChanged(changed))
		this.#publishDefinitions()
		this.updateStatus(InstanceStatus.Connecting)
		link.start()
	}

	#stop() {
		clearTimeout(this.#publishTimer)
		this.#publishTimer = null
		if (this.#link) {
			this.#link.removeAllListeners()
			this.#link.stop()
		}
		this.#link = null
	}

	// Definitions go out again only when the lists of scenes and devices behind them changed.
	#publishDefinitions() {
		const model = this.#link.model
		const signature = defs.definitionsSignature(model)
		if (signature === this.#signature) return false
		this.#signature = signature
		this.setActionDefinitions(defs.buildActions(model, (method, path, body, describe) => this.#run(method, path, body, describe)))
		this.setFeedbackDefinitions(defs.buildFeedbacks(model))
		this.setVariableDefinitions(defs.buildVariableDefinitions(model))
		this.setPresetDefinitions(defs.buildPresets(model))
		this.#values = {}
		return true
	}

	// New lists go out at once, then at most every kPublishDelayMs while they keep changing.
	#onChanged(changed) {
		if (defs.definitionsSignature(this.#link.model) === this.#signature) {
			this.#update(changed)
		} else if (this.#publishTimer) {
			this.#publishPending = true
			this.#update(changed)
		} else {
			this.#publishNow()
		}
	}

	#publishNow() {
		this.#publishPending = false
		if (this.#publishDefinitions()) this.#update(null)
		this.#publishTimer = setTimeout(() => {
			this.#publishTimer = null
			if (this.#publishPending) this.#publishNow()
		}, kPublishDelayMs)
	}

	// Sends the variables that changed and checks the feedbacks the change words touch (all for null).
	#update(changed) {
		const values = defs.variableValues(this.#link.model)
		const update = {}
		for (const [id, value] of Object.entries(values)) if (this.#values[id] !== value) update[id] = value
		this.#values = values
		if (Object.keys(update).length > 0) this.setVariableValues(update)
		if (changed === null) {
			this.checkFeedbacks()
			return
		}
		const ids = new Set()
		for (const word of changed) for (const id of defs.kFeedbacksOf[word] || []) ids.add(id)
		if (ids.size > 0) this.checkFeedbacks(...ids)
	}

	// One request of an action: its refusal is logged, becomes the last result, and fails the action. The
	// result events of what it started may come before its answer: "started" is said before it is sent.
	async #run(method, path, body, describe) {
		const link = this.#link
		link.model.setResult(`${describe}: started`)
		this.#onChanged(new Set(['result']))
		try {
			const answer = await link.api.request(method, path, body)
			this.#onChanged(new Set(['busy', 'scene']))
			return answer
		} catch (err) {
			link.model.setResult(`${describe}: ${err.message}`)
			this.#onChanged(new Set(['result']))
			this.log('warn', `${describe}: ${err.message}`)
			throw err
		}
	}
}

runEntrypoint(HoiConsoleInstance, [])
