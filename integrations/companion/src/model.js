// What the module knows of the console: a snapshot read over HTTP, kept current by the event stream.
'use strict'

const kSceneApplied = 2
const kSceneFailed = 3

/** The name a device is addressed by in paths and options: its stable id, else its host name. */
function deviceKey(device) {
	return String(device.id ?? device.hostName ?? '')
}

/**
 * The console's devices, scenes, crosspoints, drift and operation state. `load` takes a snapshot;
 * `apply` takes one event and returns what it changed, as a set of the words below:
 *   devices  the device list (members or names)     online   a device's online state
 *   scenes   the scene list                          scene    a scene's status, active flag or apply
 *   routes   a crosspoint                            busy     whether the console is busy
 *   drift    the drift list                          result   the last operation's result text
 *   refresh  the event cannot be applied: everything must be read again
 */
class ConsoleModel {
	devices = new Map()
	scenes = new Map()
	routes = new Map()
	drift = []
	searching = false
	operation = null
	lastResult = ''
	// Scenes whose devices an operation is writing to, until it ends or their final status arrives.
	#applying = new Set()
	// Busy as the snapshot said, until an event tells that what kept the console busy ended.
	#snapshotBusy = false

	/** Replaces everything with a snapshot: {health, devices, scenes, routes, state, drift}; absent parts stay empty. */
	load(snapshot) {
		this.devices = new Map()
		for (const device of snapshot.devices || []) this.devices.set(deviceKey(device), device)
		this.scenes = new Map()
		this.#applying = new Set()
		for (const scene of snapshot.scenes || []) {
			this.scenes.set(scene.name, { ...scene })
			if (scene.busy) this.#applying.add(scene.name)
		}
		this.routes = new Map()
		for (const entry of snapshot.routes || []) this.routes.set(String(entry.rx), entry)
		this.drift = Array.isArray(snapshot.drift) ? snapshot.drift : []
		const state = snapshot.state || null
		if (state && Array.isArray(state.active)) {
			const active = new Set(state.active)
			for (const scene of this.scenes.values()) scene.active = active.has(scene.name)
		}
		this.operation = state ? state.operation || null : null
		if (sendsToScene(this.operation)) this.#applying.add(this.operation.scene)
		this.searching = !!(snapshot.health && snapshot.health.searching)
		this.#snapshotBusy = !!((state && state.busy) || (snapshot.health && snapshot.health.busy))
	}

	get busy() {
		return this.#snapshotBusy || this.searching || this.operation !== null || this.#applying.size > 0
	}

	isActive(name) {
		const scene = this.scenes.get(name)
		if (!scene) return false
		// A console that does not tell which scenes are active: the applied ones are.
		return typeof scene.active === 'boolean' ? scene.active : scene.status === kSceneApplied
	}

	isApplying(name) {
		return this.#applying.has(name)
	}

	isFailed(name) {
		const scene = this.scenes.get(name)
		return !!scene && scene.status === kSceneFailed && !this.#applying.has(name)
	}

	hasDrift(name) {
		return this.drift.some((entry) => entry.scene === name && (entry.expected !== entry.reported || entry.unreachable))
	}

	activeSceneNames() {
		return [...this.scenes.values()].filter((scene) => this.isActive(scene.name)).map((scene) => scene.name)
	}

	/** The TX an RX shows now, as its device key, or null. */
	txOf(rx) {
		const entry = this.routes.get(String(rx))
		return entry && entry.tx !== null && entry.tx !== undefined ? String(entry.tx) : null
	}

	deviceName(key) {
		const device = this.devices.get(String(key))
		return device ? device.name || device.alias || device.hostName || String(key) : String(key)
	}

	devicesOfType(type) {
		return [...this.devices.values()].filter((device) => device.type === type)
	}

	onlineCount() {
		let count = 0
		for (const device of this.devices.values()) if (device.online) count++
		return count
	}

	setResult(text) {
		this.lastResult = text
	}

	apply({ type, data }) {
		const changed = new Set()
		data = data && typeof data === 'object' ? data : {}
		switch (type) {
			case 'device':
				this.#onDevice(data, changed)
				break
			case 'scene':
				this.#onScene(data, changed)
				break
			case 'search':
				this.searching = data.state === 'started'
				if (data.state === 'finished') {
					this.#snapshotBusy = false
					this.lastResult = `Search: ${data.found ?? 0} devices found`
					changed.add('result')
					// A search can add devices and, with restore, rebuild the scenes.
					changed.add('refresh')
				}
				changed.add('busy')
				break
			case 'operation':
				this.#onOperation(data, changed)
				break
			case 'route':
				if (data.rx === undefined) break
				if (!this.devices.has(String(data.rx))) changed.add('refresh')
				this.routes.set(String(data.rx), data)
				changed.add('routes')
				break
			case 'active': {
				const name = data.scene ?? data.name
				const scene = this.scenes.get(name)
				if (!scene) {
					changed.add('refresh')
					break
				}
				scene.active = !!data.active
				changed.add('scene')
				break
			}
			case 'drift':
				this.#onDrift(data, changed)
				break
			case 'action':
				this.lastResult = actionResultText(data, this)
				changed.add('result')
				break
			case 'reset':
			case 'dropped':
				// Events were missed: only a full read tells the state again.
				changed.add('refresh')
				break
			default:
				break
		}
		return changed
	}

	#onDevice(data, changed) {
		const device = data.device
		if (!device) return
		const key = deviceKey(device)
		if (data.event === 'removed') {
			this.devices.delete(key)
			this.routes.delete(key)
			changed.add('devices')
			return
		}
		const known = this.devices.get(key)
		// A device the model does not know by this key, other than a new one: its key may have changed.
		if (!known && data.event !== 'added') changed.add('refresh')
		if (!known || known.name !== device.name || known.type !== device.type) changed.add('devices')
		if (!known || known.online !== device.online) changed.add('online')
		this.devices.set(key, device)
	}

	#onScene(data, changed) {
		const scene = this.scenes.get(data.name)
		if (!scene) {
			changed.add('refresh')
			return
		}
		scene.status = data.status
		scene.statusText = data.statusText
		if (data.status === kSceneApplied || data.status === kSceneFailed) {
			this.#applying.delete(data.name)
			this.#snapshotBusy = false
			this.lastResult = `Scene '${data.name}': ${data.statusText}`
			changed.add('result')
			changed.add('busy')
		}
		changed.add('scene')
	}

	#onOperation(data, changed) {
		const phase = data.state ?? data.phase
		if (phase === 'ended') {
			if (data.scene) this.#applying.delete(data.scene)
			this.operation = null
			this.#snapshotBusy = false
			if (typeof data.result === 'string') {
				const kind = String(data.kind || 'operation')
				const what = `${kind.charAt(0).toUpperCase()}${kind.slice(1)}${data.scene ? ` '${data.scene}'` : ''}`
				this.lastResult = `${what}: ${data.result}`
				changed.add('result')
			}
		} else {
			this.operation = { kind: data.kind, scene: data.scene ?? null, percent: data.percent ?? 0 }
			if (sendsToScene(this.operation)) this.#applying.add(data.scene)
		}
		changed.add('busy')
		changed.add('scene')
	}

	#onDrift(data, changed) {
		if (Array.isArray(data)) {
			this.drift = data
		} else if (Array.isArray(data.drift)) {
			// The drift of one scene replaces that scene's entries; of every scene (null), all of them.
			const scene = data.scene ?? null
			this.drift = scene === null ? data.drift : this.drift.filter((entry) => entry.scene !== scene).concat(data.drift)
		} else {
			changed.add('refresh')
			return
		}
		changed.add('drift')
	}
}

// An operation that sends a scene's commands to its devices: an apply, a partial update, a stop, a route
// into the scene (a check only reads, a search has no scene).
function sendsToScene(operation) {
	return !!operation && !!operation.scene && operation.kind !== 'check' && operation.kind !== 'search'
}

// An action event: {device, action, result: "ok" | "failed", error}.
function actionResultText(data, model) {
	const target = data.device !== undefined && data.device !== null ? ` ${model.deviceName(data.device)}` : ''
	const result = data.result === 'ok' ? 'ok' : data.error || data.result || 'failed'
	return `${data.action || 'action'}${target}: ${result}`
}

module.exports = { ConsoleModel, deviceKey }
