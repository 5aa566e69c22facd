// A small stand-in for the button-panel program's module host: it starts the module as that program
// does (a child process with an IPC channel, the manifest and the connection id in its environment),
// speaks the SDK's host messages to it, and keeps what the module reported: status, definitions,
// variable values and feedback values.
'use strict'

const { fork } = require('node:child_process')
const { EventEmitter } = require('node:events')
const fs = require('node:fs')
const path = require('node:path')

// The module's source by default; the manifest of a built package (pkg/companion/manifest.json) runs that.
const kManifest = path.resolve(__dirname, '../companion/manifest.json')
const kCallTimeoutMs = 10000

class StandInHost extends EventEmitter {
	status = null
	statusMessage = null
	statuses = []
	actions = new Map()
	feedbackDefinitions = new Map()
	variableDefinitions = new Map()
	variables = new Map()
	presets = []
	feedbacks = new Map()
	logs = []
	#child = null
	#exited = null
	#nextCallbackId = 1
	#pending = new Map()
	#nextFeedbackId = 1
	#nextActionId = 1

	/**
	 * Starts the module as its manifest says (the entry point relative to the manifest's folder) and
	 * initialises it with `config` and `secrets`; resolves once it answered.
	 */
	async start(config, secrets, env = {}, manifest = kManifest) {
		const entrypoint = JSON.parse(fs.readFileSync(manifest, 'utf8')).runtime.entrypoint
		const main = path.resolve(path.dirname(manifest), entrypoint)
		this.#child = fork(main, [], {
			cwd: path.dirname(main),
			env: {
				...process.env,
				...env,
				MODULE_MANIFEST: manifest,
				CONNECTION_ID: 'hoi-test',
				VERIFICATION_TOKEN: 'stand-in',
			},
			stdio: ['ignore', 'pipe', 'pipe', 'ipc'],
		})
		const output = (chunk) => this.logs.push(`[output] ${chunk.toString().trimEnd()}`)
		this.#child.stdout.on('data', output)
		this.#child.stderr.on('data', output)
		this.#exited = new Promise((resolve) => this.#child.once('exit', (code, signal) => resolve({ code, signal })))
		this.#child.on('message', (msg) => this.#receive(msg))
		await this.#registered()
		await this.#call('init', {
			label: 'hoi',
			isFirstInit: false,
			config,
			secrets,
			lastUpgradeIndex: -1,
			feedbacks: {},
			actions: {},
		})
	}

	/** Ends the module as the host does: destroy, then the process ends. */
	async stop() {
		if (!this.#child) return
		if (this.#child.exitCode === null && this.#child.signalCode === null) {
			await this.#call('destroy', {}).catch(() => undefined)
			this.#child.kill('SIGTERM')
		}
		await this.#exited
		this.#child = null
	}

	async configure(config, secrets) {
		await this.#call('updateConfigAndLabel', { label: 'hoi', config, secrets })
	}

	/** Places a feedback on a button; returns its instance id, whose value `feedback(id)` tells. */
	addFeedback(feedbackId, options) {
		const id = `feedback-${this.#nextFeedbackId++}`
		this.#send('updateFeedbacks', {
			feedbacks: {
				[id]: { id, controlId: `button-${id}`, feedbackId, options, isInverted: false, upgradeIndex: null, disabled: false },
			},
		})
		return id
	}

	feedback(id) {
		return this.feedbacks.get(id)
	}

	/** Presses a button with one action; resolves to the module's answer {success, errorMessage}. */
	runAction(actionId, options) {
		const id = `action-${this.#nextActionId++}`
		return this.#call('executeAction', {
			action: { id, controlId: `button-${id}`, actionId, options, upgradeIndex: null, disabled: false },
			surfaceId: undefined,
		})
	}

	/** Resolves once `predicate()` holds, checked after every message of the module; rejects after `timeoutMs`. */
	waitFor(what, predicate, timeoutMs) {
		return new Promise((resolve, reject) => {
			const check = () => {
				let value
				try {
					value = predicate()
				} catch (err) {
					finish()
					reject(err)
					return
				}
				if (value) {
					finish()
					resolve(value)
				}
			}
			const timer = setTimeout(() => {
				finish()
				const tail = this.logs.slice(-15).join('\n')
				reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what} (status ${this.status}: ${this.statusMessage})\n${tail}`))
			}, timeoutMs)
			const finish = () => {
				clearTimeout(timer)
				this.off('change', check)
			}
			this.on('change', check)
			check()
		})
	}

	#registered() {
		return new Promise((resolve, reject) => {
			this.once('registered', resolve)
			this.#exited.then(({ code }) => reject(new Error(`the module ended (exit code ${code}) before it registered:\n${this.logs.join('\n')}`)))
		})
	}

	#send(name, payload, callbackId) {
		this.#child.send({ direction: 'call', name, payload: JSON.stringify(payload), callbackId })
	}

	#call(name, payload) {
		const callbackId = this.#nextCallbackId++
		return new Promise((resolve, reject) => {
			const timer = setTimeout(() => {
				this.#pending.delete(callbackId)
				reject(new Error(`the module did not answer "${name}" in time`))
			}, kCallTimeoutMs)
			this.#pending.set(callbackId, { resolve, reject, timer })
			this.#send(name, payload, callbackId)
		})
	}

	#answer(msg, success, payload) {
		if (msg.callbackId) this.#child.send({ direction: 'response', callbackId: msg.callbackId, success, payload: JSON.stringify(payload) })
	}

	#receive(msg) {
		if (msg.direction === 'response') {
			const pending = this.#pending.get(msg.callbackId)
			if (!pending) return
			this.#pending.delete(msg.callbackId)
			clearTimeout(pending.timer)
			const data = msg.payload ? JSON.parse(msg.payload) : undefined
			if (msg.success) pending.resolve(data)
			else pending.reject(new Error(data && data.message ? data.message : String(data)))
			return
		}
		const data = msg.payload ? JSON.parse(msg.payload) : undefined
		switch (msg.name) {
			case 'register':
				this.#answer(msg, true, {})
				this.emit('registered')
				break
			case 'set-status':
				this.status = data.status
				this.statusMessage = data.message
				this.statuses.push(data.status)
				break
			case 'log-message':
				this.logs.push(`[${data.level}] ${data.message}`)
				break
			case 'setActionDefinitions':
				this.actions = new Map(data.actions.map((a) => [a.id, a]))
				break
			case 'setFeedbackDefinitions':
				this.feedbackDefinitions = new Map(data.feedbacks.map((f) => [f.id, f]))
				break
			case 'setVariableDefinitions':
				this.variableDefinitions = new Map(data.variables.map((v) => [v.id, v]))
				for (const { id, value } of data.newValues || []) this.#setVariable(id, value)
				break
			case 'setVariableValues':
				for (const { id, value } of data.newValues) this.#setVariable(id, value)
				break
			case 'setPresetDefinitions':
				this.presets = data.presets
				break
			case 'updateFeedbackValues':
				for (const { id, value } of data.values) this.feedbacks.set(id, value)
				break
			case 'parseVariablesInString':
				this.#answer(msg, true, { text: data.text, variableIds: [] })
				break
			default:
				// saveConfig, recordAction and the like: nothing a stand-in keeps.
				this.#answer(msg, true, undefined)
				break
		}
		this.emit('change')
	}

	#setVariable(id, value) {
		if (value === undefined) this.variables.delete(id)
		else this.variables.set(id, value)
	}
}

module.exports = { StandInHost }
