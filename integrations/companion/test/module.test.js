// The module under the stand-in host against hoi-cli serve with the demo project and the simulated demo
// installation. Runs only inside scripts/sandbox with the simulator started by it:
//   HOI_CLI        the hoi-cli program
//   HOI_PROJECT    the demo project
//   HOI_MODULE_MANIFEST  optional: the manifest of a built package (pkg/companion/manifest.json) to
//                        test that package instead of the source
// and the sandbox's HOI_DEVSIM_CONTROL and HOI_DEVSIM_JOURNAL.
'use strict'

const { describe, it, before, after } = require('node:test')
const assert = require('node:assert/strict')
const { spawn } = require('node:child_process')
const fs = require('node:fs')
const http = require('node:http')
const net = require('node:net')
const os = require('node:os')
const path = require('node:path')
const { StandInHost } = require('./standin-host.js')

// Named waits: a server start, an apply of a demo scene, and one online check of the console (every 5 s).
const kStartMs = 20000
const kApplyMs = 40000
const kOfflineMs = 6000
const kShortMs = 10000

const kPort = 8420
const kToken = 'a-token-of-the-module-test'

const env = process.env
for (const name of ['HOI_SANDBOX', 'HOI_CLI', 'HOI_PROJECT', 'HOI_DEVSIM_CONTROL', 'HOI_DEVSIM_JOURNAL'])
	if (!env[name]) throw new Error(`${name} is not set: this test runs inside scripts/sandbox with the simulator`)

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'hoi-module-test-'))

/** hoi-cli serve with the demo project, of the program given (hoi-cli itself by default). */
class Server {
	#child = null
	#exited = null
	output = []

	start(program = env.HOI_CLI) {
		return new Promise((resolve, reject) => {
			const child = spawn(program, ['--project', env.HOI_PROJECT, 'serve', '--listen', `127.0.0.1:${kPort}`], {
				env: { ...env, HOME: home },
				stdio: ['ignore', 'pipe', 'pipe'],
			})
			this.#child = child
			this.#exited = new Promise((done) => child.once('exit', done))
			const timer = setTimeout(() => reject(new Error(`hoi-cli serve did not start:\n${this.output.join('')}`)), kStartMs)
			child.stdout.setEncoding('utf8')
			child.stdout.on('data', (text) => {
				this.output.push(text)
				if (this.output.join('').includes('Control API listening')) {
					clearTimeout(timer)
					resolve()
				}
			})
			child.stderr.on('data', (chunk) => this.output.push(chunk.toString()))
			child.once('exit', (code) => {
				clearTimeout(timer)
				reject(new Error(`hoi-cli serve ended with ${code}:\n${this.output.join('')}`))
			})
		})
	}

	async stop() {
		if (!this.#child) return
		this.#child.kill('SIGTERM')
		await this.#exited
		this.#child = null
	}
}

/**
 * A hoi-cli whose app.ini holds `token`: a copy of the program in a folder of its own, with the data
 * files it reads beside it (links to those of the build) and that settings file, readable by its owner.
 */
function programWithToken(token) {
	const dir = fs.mkdtempSync(path.join(home, 'program-'))
	const program = path.join(dir, path.basename(env.HOI_CLI))
	fs.copyFileSync(env.HOI_CLI, program)
	fs.chmodSync(program, 0o755)
	for (const file of ['config.xml', 'hdcp.xml', 'ZorvikControlTable.db'])
		fs.symlinkSync(path.join(path.dirname(env.HOI_CLI), file), path.join(dir, file))
	fs.writeFileSync(path.join(dir, 'app.ini'), `api_token=${token}\n`, { mode: 0o600 })
	return program
}

/** One control request to the simulator; resolves to its reply. */
function sim(request) {
	return new Promise((resolve, reject) => {
		const socket = net.connect(env.HOI_DEVSIM_CONTROL)
		let text = ''
		socket.setEncoding('utf8')
		socket.on('connect', () => socket.write(`${JSON.stringify(request)}\n`))
		socket.on('data', (chunk) => {
			text += chunk
			if (!text.includes('\n')) return
			socket.end()
			const reply = JSON.parse(text.slice(0, text.indexOf('\n')))
			if (reply.ok) resolve(reply)
			else reject(new Error(`the simulator refused ${JSON.stringify(request)}: ${reply.error}`))
		})
		socket.on('error', reject)
	})
}

function journal() {
	return fs
		.readFileSync(env.HOI_DEVSIM_JOURNAL, 'utf8')
		.split('\n')
		.filter((line) => line)
		.map((line) => JSON.parse(line))
}

/** Resolves to the journal entries after the mark `text` once `predicate(entries)` holds. */
function waitForJournal(text, predicate, timeoutMs) {
	return new Promise((resolve, reject) => {
		const check = () => {
			const entries = journal()
			const mark = entries.findIndex((entry) => entry.kind === 'mark' && entry.text === text)
			const after = mark < 0 ? [] : entries.slice(mark + 1)
			if (mark >= 0 && predicate(after)) {
				finish()
				resolve(after)
			}
		}
		const watcher = fs.watch(env.HOI_DEVSIM_JOURNAL, check)
		const timer = setTimeout(() => {
			finish()
			const entries = journal()
			const mark = entries.findIndex((entry) => entry.kind === 'mark' && entry.text === text)
			const seen = entries
				.slice(mark + 1)
				.filter((e) => e.kind !== 'probe')
				.slice(-20)
				.map((e) => `${e.host} ${e.kind} ${e.text ?? e.name ?? ''}`)
			reject(new Error(`the journal does not show it after the mark "${text}" within ${timeoutMs} ms:\n${seen.join('\n')}`))
		}, timeoutMs)
		const finish = () => {
			clearTimeout(timer)
			watcher.close()
		}
		check()
	})
}

function getJson(pathName, token) {
	return new Promise((resolve, reject) => {
		const headers = token ? { Authorization: `Bearer ${token}` } : {}
		http
			.get({ host: '127.0.0.1', port: kPort, path: pathName, headers, agent: false }, (res) => {
				let text = ''
				res.setEncoding('utf8')
				res.on('data', (chunk) => (text += chunk))
				res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(text)) : reject(new Error(`${pathName}: ${res.statusCode} ${text}`))))
			})
			.on('error', reject)
	})
}

const config = { host: '127.0.0.1', port: kPort, reconnect: 0.2 }

describe('the button-panel module against the console', () => {
	const server = new Server()
	const host = new StandInHost()
	// Device keys by alias, as the module's options name devices.
	const devices = new Map()
	const key = (alias) => {
		const device = devices.get(alias)
		assert.ok(device, `the demo installation has no device "${alias}"`)
		return String(device.id ?? device.hostName)
	}
	const online = (alias) => host.addFeedback('device_offline', { device: key(alias) })

	before(async () => {
		await server.start()
		for (const device of await getJson('/api/v1/devices')) devices.set(device.alias, device)
		await host.start(config, { token: '' }, { HOME: home }, env.HOI_MODULE_MANIFEST || undefined)
		await host.waitFor('the status ok', () => host.status === 'ok', kShortMs)
		assert.deepEqual(host.statuses, ['connecting', 'ok'])
	})

	after(async () => {
		await host.stop()
		await server.stop()
		fs.rmSync(home, { recursive: true, force: true })
	})

	it('turns a scene active when it is recalled', async () => {
		const active = host.addFeedback('scene_active', { scene: 'Lobby' })
		const applying = host.addFeedback('scene_applying', { scene: 'Lobby' })
		await host.waitFor('the feedback of an inactive scene', () => host.feedback(active) === false, kShortMs)
		const answer = await host.runAction('recall_scene', { scene: 'Lobby' })
		assert.equal(answer.success, true, answer.errorMessage)
		await host.waitFor('Lobby active', () => host.feedback(active) === true, kApplyMs)
		await host.waitFor('Lobby no longer applying', () => host.feedback(applying) === false, kShortMs)
		assert.match(String(host.variables.get('active_scenes')), /\bLobby\b/)
		assert.match(String(host.variables.get('last_result')), /Lobby/)
		// Its preset button recalls it and lights up while it is active.
		const preset = host.presets.find((p) => p.category === 'Scenes' && p.style.text === 'Lobby')
		assert.deepEqual(preset.steps[0].down, [{ actionId: 'recall_scene', options: { scene: 'Lobby' } }])
		assert.ok(preset.feedbacks.some((f) => f.feedbackId === 'scene_active' && f.options.scene === 'Lobby'))
	})

	it('shows a route as the crosspoint, and the decoder is told its new source', async () => {
		const rx = 'Spare wall'
		const tx = 'Camera 2'
		const crosspoint = host.addFeedback('crosspoint', { rx: key(rx), tx: key(tx) })
		await host.waitFor('the crosspoint off', () => host.feedback(crosspoint) === false, kShortMs)
		await sim({ cmd: 'mark', text: 'route' })
		const answer = await host.runAction('route', { rx: key(rx), tx: key(tx) })
		assert.equal(answer.success, true, answer.errorMessage)
		await host.waitFor('the crosspoint on', () => host.feedback(crosspoint) === true, kApplyMs)
		// The simulator names a device's channel id after the digits of its host name.
		const txId = devices.get(tx).hostName.split('-')[1]
		const rxHost = devices.get(rx).hostName
		await waitForJournal(
			'route',
			(entries) => entries.some((e) => e.host === rxHost && e.kind === 'param_write' && e.name === 'ch_select' && e.value === txId),
			kApplyMs,
		)
		// The crosspoint page has the button that makes this route, lit by the same feedback.
		const button = host.presets.find((p) => p.steps[0].down[0].actionId === 'route' &&
			p.steps[0].down[0].options.rx === key(rx) && p.steps[0].down[0].options.tx === key(tx))
		assert.ok(button.feedbacks.some((f) => f.feedbackId === 'crosspoint' && f.options.tx === key(tx)))
		const variable = `rx_${key(rx).replace(/[^A-Za-z0-9_]/g, '_')}_tx`
		await host.waitFor(`${variable} naming the TX`, () => host.variables.get(variable) === devices.get(tx).name, kShortMs)
	})

	it('shows a device taken off the network as offline within 6 s', async () => {
		const offline = online('Audio feed')
		await host.waitFor('Audio feed online', () => host.feedback(offline) === false, kShortMs)
		await sim({ cmd: 'faults', host: devices.get('Audio feed').hostName, set: { offline: true } })
		await host.waitFor('Audio feed offline', () => host.feedback(offline) === true, kOfflineMs)
	})

	it('sends the device actions and the check, and shows what they found', async () => {
		// The scene's decoders that take CEC (the classic one's model has none).
		const lobbyRx = ['Lobby left', 'Lobby right', 'Lobby multiview'].map((alias) => devices.get(alias).hostName)
		const cecOn = (hosts) => (entries) => hosts.every((h) => entries.some((e) => e.host === h && e.kind === 'cec' && e.on === true))
		const drift = host.addFeedback('scene_drift', { scene: 'Wall' })
		const rows = [
			// action, options, what the journal shows after it (or null), what the module shows then
			['cec_scene', { scene: 'Lobby', command: 'on' }, cecOn(lobbyRx), () => /^cec .*: ok$/.test(host.variables.get('last_result'))],
			['cec_device', { device: key('Spare wall'), command: 'on' }, cecOn([devices.get('Spare wall').hostName]), null],
			// The project's decoders of the wall name it otherwise than the devices do.
			['check_scene', { scene: 'Wall' }, null, () => host.feedback(drift) === true],
		]
		for (const [action, options, journalShows, moduleShows] of rows) {
			const mark = `${action} ${JSON.stringify(options)}`
			await sim({ cmd: 'mark', text: mark })
			const answer = await host.runAction(action, options)
			assert.equal(answer.success, true, `${action}: ${answer.errorMessage}`)
			if (journalShows) await waitForJournal(mark, journalShows, kApplyMs)
			if (moduleShows) await host.waitFor(`what ${action} did`, moduleShows, kApplyMs)
		}
		// A key for a device without a chosen remote type is refused, and the result says why.
		const refused = await host.runAction('ir_key', { device: key('Camera 2'), key: 'POWER' })
		assert.equal(refused.success, false)
		assert.match(String(host.variables.get('last_result')), /^IR POWER Camera 2: .+/)
	})

	it('reconnects after a restart of the server and misses no state', async () => {
		const audio = online('Audio feed')
		const camera = online('Camera 1')
		await host.waitFor('Camera 1 online', () => host.feedback(camera) === false, kShortMs)
		await server.stop()
		await host.waitFor('the status unreachable', () => host.status === 'connection_failure', kShortMs)
		// While the server is away, one device comes back and another goes.
		await sim({ cmd: 'faults', host: devices.get('Audio feed').hostName, set: { offline: null } })
		await sim({ cmd: 'faults', host: devices.get('Camera 1').hostName, set: { offline: true } })
		await server.start()
		await host.waitFor('the status ok again', () => host.status === 'ok', kShortMs)
		await host.waitFor(
			'Audio feed online and Camera 1 offline',
			() => host.feedback(audio) === false && host.feedback(camera) === true,
			kShortMs,
		)
		// What the new server knows, the module shows.
		const scenes = await getJson('/api/v1/scenes')
		const activeNow = scenes.filter((s) => (typeof s.active === 'boolean' ? s.active : s.status === 2)).map((s) => s.name)
		await host.waitFor('the active scenes of the new server', () => host.variables.get('active_scenes') === activeNow.join(', '), kShortMs)
		const count = `${devices.size - 1}/${devices.size}`
		await host.waitFor(`devices online ${count}`, () => host.variables.get('devices_online_total') === count, kOfflineMs)
	})

	it('tells a wrong token apart from a right one', async () => {
		await server.stop()
		await server.start(programWithToken(kToken))
		await assert.rejects(getJson('/api/v1/health'), /401/)
		for (const [token, status] of [
			[kToken, 'ok'],
			['not-the-token-of-the-server', 'authentication_failure'],
		]) {
			await host.configure(config, { token })
			await host.waitFor(`the status ${status} for the token "${token}"`, () => host.status === status, kShortMs)
		}
	})
})
