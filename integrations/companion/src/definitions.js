// The actions, feedbacks, variables and presets the module offers, built from what the console has now.
'use strict'

const { combineRgb } = require('@companion-module/base')
const { deviceKey } = require('./model.js')

const kWhite = combineRgb(255, 255, 255)
const kBlack = combineRgb(0, 0, 0)
const kGreen = combineRgb(0, 160, 0)
const kAmber = combineRgb(230, 150, 0)
const kRed = combineRgb(200, 0, 0)
const kYellow = combineRgb(255, 220, 0)
const kOrange = combineRgb(255, 110, 0)
const kGrey = combineRgb(40, 40, 40)

// The crosspoint presets are offered up to this many decoders and encoders.
const kMaxCrosspointRx = 16
const kMaxCrosspointTx = 16

/** A variable id for a device key: letters, digits and underscores only. */
function variablePart(key) {
	return String(key).replace(/[^A-Za-z0-9_]/g, '_')
}

function choicesOf(model) {
	const sceneChoices = [...model.scenes.keys()].map((name) => ({ id: name, label: name }))
	const device = (d) => ({ id: deviceKey(d), label: `${d.name || d.hostName} (${d.hostName || deviceKey(d)})` })
	return {
		scenes: sceneChoices,
		rx: model.devicesOfType('RX').map(device),
		tx: model.devicesOfType('TX').map(device),
		all: [...model.devices.values()].map(device),
	}
}

/** A text that changes exactly when the lists behind the choices, variables and presets change. */
function definitionsSignature(model) {
	return JSON.stringify(choicesOf(model))
}

function dropdown(id, label, choices, extra = {}) {
	return { type: 'dropdown', id, label, choices, default: choices.length > 0 ? choices[0].id : '', allowCustom: true, ...extra }
}

const kCecChoices = [
	{ id: 'on', label: 'On' },
	{ id: 'standby', label: 'Standby' },
]

/**
 * The actions. `run(method, path, body, describe)` sends one request and reports its outcome; `describe`
 * names the request in the last result text.
 */
function buildActions(model, run) {
	const c = choicesOf(model)
	const enc = encodeURIComponent
	return {
		recall_scene: {
			name: 'Recall scene',
			options: [dropdown('scene', 'Scene', c.scenes)],
			// The apply's start, progress and end come as events (which may overtake the answer).
			callback: async ({ options }) => {
				await run('POST', `/api/v1/scenes/${enc(options.scene)}/apply`, undefined, `Recall '${options.scene}'`)
			},
		},
		route: {
			name: 'Route RX ← TX',
			options: [dropdown('rx', 'Decoder (RX)', c.rx), dropdown('tx', 'Encoder (TX)', c.tx)],
			callback: async ({ options }) => {
				await run('POST', '/api/v1/routes', { rx: options.rx, tx: options.tx }, `Route ${model.deviceName(options.rx)}`)
			},
		},
		stop_rx: {
			name: 'Stop RX',
			options: [dropdown('rx', 'Decoder (RX)', c.rx)],
			callback: async ({ options }) => {
				await run('POST', '/api/v1/routes', { rx: options.rx, tx: null }, `Stop ${model.deviceName(options.rx)}`)
			},
		},
		cec_device: {
			name: 'CEC on / standby: device',
			options: [dropdown('device', 'Device', c.all), dropdown('command', 'Command', kCecChoices)],
			callback: async ({ options }) => {
				await run('POST', `/api/v1/devices/${enc(options.device)}/cec`, { command: options.command },
					`CEC ${options.command} ${model.deviceName(options.device)}`)
			},
		},
		cec_scene: {
			name: 'CEC on / standby: all decoders of a scene',
			options: [dropdown('scene', 'Scene', c.scenes), dropdown('command', 'Command', kCecChoices)],
			callback: async ({ options }) => {
				await run('POST', `/api/v1/scenes/${enc(options.scene)}/cec`, { command: options.command },
					`CEC ${options.command} '${options.scene}'`)
			},
		},
		ir_key: {
			name: 'Infrared key',
			options: [
				dropdown('device', 'Device', c.all),
				{ type: 'textinput', id: 'key', label: 'Key name', default: 'POWER', useVariables: true },
			],
			callback: async ({ options }) => {
				await run('POST', `/api/v1/devices/${enc(options.device)}/ir`, { key: String(options.key) },
					`IR ${options.key} ${model.deviceName(options.device)}`)
			},
		},
		check_scene: {
			name: 'Check scene against the devices',
			options: [dropdown('scene', 'Scene', c.scenes)],
			callback: async ({ options }) => {
				await run('POST', '/api/v1/check', { scene: options.scene }, `Check '${options.scene}'`)
			},
		},
		search: {
			name: 'Search devices',
			options: [{ type: 'checkbox', id: 'restore', label: 'Rebuild the scenes from the devices', default: false }],
			callback: async ({ options }) => {
				await run('POST', '/api/v1/search', { restore: !!options.restore }, 'Search')
			},
		},
	}
}

function buildFeedbacks(model) {
	const c = choicesOf(model)
	const boolean = (name, options, style, check) => ({
		type: 'boolean',
		name,
		options,
		defaultStyle: style,
		callback: ({ options: o }) => check(o),
	})
	return {
		scene_active: boolean('Scene active', [dropdown('scene', 'Scene', c.scenes)], { bgcolor: kGreen, color: kWhite },
			(o) => model.isActive(o.scene)),
		scene_applying: boolean('Scene applying', [dropdown('scene', 'Scene', c.scenes)], { bgcolor: kAmber, color: kBlack },
			(o) => model.isApplying(o.scene)),
		scene_failed: boolean('Scene failed', [dropdown('scene', 'Scene', c.scenes)], { bgcolor: kRed, color: kWhite },
			(o) => model.isFailed(o.scene)),
		crosspoint: boolean('RX shows TX', [dropdown('rx', 'Decoder (RX)', c.rx), dropdown('tx', 'Encoder (TX)', c.tx)],
			{ bgcolor: kYellow, color: kBlack }, (o) => model.txOf(o.rx) === String(o.tx)),
		device_offline: boolean('Device offline', [dropdown('device', 'Device', c.all)], { bgcolor: kRed, color: kWhite },
			(o) => {
				const device = model.devices.get(String(o.device))
				return !device || !device.online
			}),
		console_busy: boolean('Console busy', [], { bgcolor: kAmber, color: kBlack }, () => model.busy),
		scene_drift: boolean('Drift in scene', [dropdown('scene', 'Scene', c.scenes)], { bgcolor: kOrange, color: kBlack },
			(o) => model.hasDrift(o.scene)),
	}
}

/** Which feedbacks a change word of the model touches. */
const kFeedbacksOf = {
	devices: ['crosspoint', 'device_offline'],
	online: ['device_offline'],
	scenes: ['scene_active', 'scene_applying', 'scene_failed', 'scene_drift'],
	scene: ['scene_active', 'scene_applying', 'scene_failed'],
	routes: ['crosspoint'],
	busy: ['console_busy', 'scene_applying'],
	drift: ['scene_drift'],
}

function buildVariableDefinitions(model) {
	const variables = [
		{ variableId: 'active_scenes', name: 'Active scenes' },
		{ variableId: 'devices_online', name: 'Devices online' },
		{ variableId: 'devices_total', name: 'Devices in total' },
		{ variableId: 'devices_online_total', name: 'Devices online / total' },
		{ variableId: 'last_result', name: "The last operation's result" },
	]
	for (const rx of model.devicesOfType('RX'))
		variables.push({ variableId: `rx_${variablePart(deviceKey(rx))}_tx`, name: `TX shown by ${rx.name || rx.hostName}` })
	return variables
}

function variableValues(model) {
	const online = model.onlineCount()
	const values = {
		active_scenes: model.activeSceneNames().join(', '),
		devices_online: online,
		devices_total: model.devices.size,
		devices_online_total: `${online}/${model.devices.size}`,
		last_result: model.lastResult,
	}
	for (const rx of model.devicesOfType('RX')) {
		const tx = model.txOf(deviceKey(rx))
		values[`rx_${variablePart(deviceKey(rx))}_tx`] = tx === null ? '' : model.deviceName(tx)
	}
	return values
}

function buildPresets(model) {
	const presets = {}
	for (const name of model.scenes.keys()) {
		presets[`scene_${name}`] = {
			type: 'button',
			category: 'Scenes',
			name: `Recall ${name}`,
			style: { text: name, size: 'auto', color: kWhite, bgcolor: kGrey },
			steps: [{ down: [{ actionId: 'recall_scene', options: { scene: name } }], up: [] }],
			feedbacks: [
				{ feedbackId: 'scene_active', options: { scene: name }, style: { bgcolor: kGreen, color: kWhite } },
				{ feedbackId: 'scene_applying', options: { scene: name }, style: { bgcolor: kAmber, color: kBlack } },
				{ feedbackId: 'scene_failed', options: { scene: name }, style: { bgcolor: kRed, color: kWhite } },
			],
		}
	}
	const rxs = model.devicesOfType('RX')
	const txs = model.devicesOfType('TX')
	if (rxs.length > kMaxCrosspointRx || txs.length > kMaxCrosspointTx) return presets
	for (const rx of rxs) {
		const rxKey = deviceKey(rx)
		const category = `Crosspoints: ${rx.name || rx.hostName}`
		for (const tx of txs) {
			const txKey = deviceKey(tx)
			presets[`xp_${rxKey}_${txKey}`] = {
				type: 'button',
				category,
				name: `${rx.name} ← ${tx.name}`,
				style: { text: `${rx.name}\n← ${tx.name}`, size: 'auto', color: kWhite, bgcolor: kGrey },
				steps: [{ down: [{ actionId: 'route', options: { rx: rxKey, tx: txKey } }], up: [] }],
				feedbacks: [{ feedbackId: 'crosspoint', options: { rx: rxKey, tx: txKey }, style: { bgcolor: kYellow, color: kBlack } }],
			}
		}
		presets[`xp_${rxKey}_stop`] = {
			type: 'button',
			category,
			name: `Stop ${rx.name}`,
			style: { text: `${rx.name}\nstop`, size: 'auto', color: kWhite, bgcolor: kGrey },
			steps: [{ down: [{ actionId: 'stop_rx', options: { rx: rxKey } }], up: [] }],
			feedbacks: [],
		}
	}
	return presets
}

module.exports = {
	buildActions,
	buildFeedbacks,
	buildPresets,
	buildVariableDefinitions,
	definitionsSignature,
	kFeedbacksOf,
	variableValues,
}
