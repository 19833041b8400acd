// Drives `quillmere --mcp` with the official MCP TypeScript SDK client on a fixture home: connect,
// list the five tools, call each one, get tool errors for bad arguments, then propose and execute
// a cleanup into the Trash.
//
// Usage: node mcp_client_test.mjs QUILLMERE_BINARY
// Exits 77 (skipped) when the SDK is not installed here (npm ci in this folder installs it).

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const binary = process.argv[2];

if (!binary || !fs.existsSync(binary)) {
  console.error(`usage: node mcp_client_test.mjs QUILLMERE_BINARY (got ${binary})`);
  process.exit(2);
}
if (!fs.existsSync(path.join(here, 'node_modules', '@modelcontextprotocol', 'sdk', 'package.json'))) {
  console.log('SKIPPED: @modelcontextprotocol/sdk is not installed (run npm ci in tests/mcp_client)');
  process.exit(SKIP);
}

const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');

// A private PID namespace hides the agents running on this machine, which would otherwise make
// the fixture's caches live (and so not proposable).
const privatePids = ['--user', '--map-root-user', '--pid', '--fork', '--mount', '--mount-proc'];
const havePrivatePids = spawnSync('unshare', [...privatePids, 'true']).status === 0;

const LONG = { timeout: 120_000 };
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmeremcp'));
const home = path.join(root, 'home');
const config = path.join(home, '.config');
const data = path.join(home, '.local', 'share');
const notified = path.join(root, 'notified');
const claudeCache = path.join(home, '.claude', 'cache');
const codexCache = path.join(home, '.codex', 'cache');

function write(relative, content) {
  const file = path.join(home, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
  return file;
}

function buildHome() {
  const old = new Date(Date.now() - 100 * 3600 * 1000);
  for (let i = 0; i < 3; ++i) {
    const session = path.join(home, '.claude', 'file-history', `sess-${100 + i}`);
    write(path.join('.claude', 'file-history', `sess-${100 + i}`, 'data'), 'x'.repeat(1000 + i));
    fs.utimesSync(path.join(session, 'data'), old, old);
    fs.utimesSync(session, old, old);
  }
  write(path.join('.claude', 'cache', 'models', 'blob.bin'), Buffer.alloc(3 << 19, 120));
  write(path.join('.codex', 'cache', 'blob'), Buffer.alloc(4096, 121));
  // A notifier that records its arguments, so the cleanup notice can be checked.
  const notifier = write(path.join('bin', 'notify-send'),
    `#!/bin/sh\nprintf '%s\\n' "$@" > "${notified}.tmp"\nmv "${notified}.tmp" "${notified}"\n`);
  fs.chmodSync(notifier, 0o755);
}

let client;
let transport;
let stderr = '';

function toolText(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

async function callOk(name, args) {
  const result = await client.callTool({ name, arguments: args }, undefined, LONG);
  assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(result)}`);
  return JSON.parse(toolText(result));
}

async function callError(name, args) {
  const result = await client.callTool({ name, arguments: args }, undefined, LONG);
  assert.equal(result.isError, true, `${name} should fail: ${JSON.stringify(result)}`);
  return toolText(result);
}

before(async () => {
  buildHome();
  const server = havePrivatePids
    ? { command: 'unshare', args: [...privatePids, binary, '--mcp'] }
    : { command: binary, args: ['--mcp'] };
  transport = new StdioClientTransport({
    ...server,
    env: {
      HOME: home,
      XDG_CONFIG_HOME: config,
      XDG_DATA_HOME: data,
      PATH: `${path.join(home, 'bin')}:/usr/local/bin:/usr/bin:/bin`,
    },
    stderr: 'pipe',
  });
  transport.stderr.on('data', (chunk) => { stderr += chunk; });
  client = new Client({ name: 'quillmere-test-client', version: '1.0.0' });
  await client.connect(transport, LONG);
});

after(async () => {
  await client?.close();
  fs.rmSync(root, { recursive: true, force: true });
});

test('initialize names the server and offers tools', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'quillmere', version: '0.2.8' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
});

test('ping is answered', async () => {
  assert.deepEqual(await client.ping(LONG), {});
});

test('the five tools are listed in order', async () => {
  const { tools } = await client.listTools(undefined, LONG);
  assert.deepEqual(tools.map((t) => t.name), [
    'quillmere_summary',
    'quillmere_list_items',
    'quillmere_inspect_item',
    'quillmere_propose_cleanup',
    'quillmere_execute_cleanup',
  ]);
  for (const tool of tools) assert.equal(tool.inputSchema.type, 'object', tool.name);
  assert.deepEqual(tools[4].inputSchema.required, ['proposal_id', 'user_confirmed']);
  assert.deepEqual(tools[4].inputSchema.properties.mode.enum, ['recycle_bin']);
});

test('summary reports the fixture', async () => {
  const summary = await callOk('quillmere_summary', {});
  assert.equal(summary.totalItemsCount, 5);
  assert.equal(summary.topItems.length, 5);
  assert.equal(summary.apps.length, 6);
  assert.equal('truncated' in summary, false);
});

test('list_items filters', async () => {
  const all = await callOk('quillmere_list_items', {});
  assert.equal(all.count, 5);
  const codex = await callOk('quillmere_list_items', { app: 'Codex / ChatGPT' });
  assert.equal(codex.count, 1);
  assert.equal(codex.items[0].path, codexCache);
  const none = await callOk('quillmere_list_items', { app: 'codex' });
  assert.deepEqual(none, { count: 0, items: [] });
  const limited = await callOk('quillmere_list_items', { limit: 2 });
  assert.equal(limited.count, 2);
  const zero = await callOk('quillmere_list_items', { limit: 0 });
  assert.deepEqual(zero, { count: 0, items: [] });
});

test('inspect_item looks inside a detected folder', async () => {
  const result = await callOk('quillmere_inspect_item', { path: claudeCache });
  assert.equal(result.path, claudeCache);
});

test('bad arguments are tool errors', async () => {
  assert.equal(await callError('quillmere_inspect_item', {}), 'Missing required argument: path');
  assert.equal(await callError('quillmere_inspect_item', { path: root }),
    'Access denied: inspection is restricted to detected Quillmere items and AI agent directories');
  assert.equal(await callError('quillmere_execute_cleanup', { proposal_id: 'x', user_confirmed: 'true' }),
    'Permission required: user_confirmed must be true after asking the user for approval.');
  assert.equal(
    await callError('quillmere_execute_cleanup', { proposal_id: 'x', user_confirmed: true, mode: 'permanent' }),
    "Permanent deletion is disabled in MCP mode for safety. Use mode: 'recycle_bin'.");
  assert.equal(await callError('quillmere_propose_cleanup', { action: 'Delete' }),
    "Unknown action 'Delete'. Use 'delete' or 'diet'.");
  assert.equal(await callError('quillmere_no_such_tool', {}), 'Unknown tool: quillmere_no_such_tool');
});

test('propose, then execute into the Trash', { skip: !havePrivatePids && 'no private PID namespace here' }, async () => {
  const proposal = await callOk('quillmere_propose_cleanup', { preset: 'express' });
  assert.equal(proposal.action, 'delete');
  assert.equal(proposal.itemIds.length, 2);
  const file = path.join(config, 'Quillmere', 'proposals', `${proposal.proposalId}.json`);
  assert.ok(fs.existsSync(file));
  assert.ok(fs.existsSync(claudeCache), 'proposing deletes nothing');

  const executed = await callOk('quillmere_execute_cleanup', {
    proposal_id: proposal.proposalId,
    user_confirmed: true,
    mode: 'recycle_bin',
  });
  assert.equal(executed.action, 'delete');
  assert.equal(executed.result.succeeded, 2);
  assert.equal(executed.result.failed, 0);
  assert.equal(executed.result.totalFreedBytes, (3 << 19) + 4096);
  assert.ok(!fs.existsSync(claudeCache));
  assert.ok(!fs.existsSync(codexCache));
  assert.ok(fs.existsSync(path.join(data, 'Trash', 'files', 'cache', 'models', 'blob.bin')));
  assert.ok(!fs.existsSync(file), 'an executed proposal is gone');

  // The notifier runs detached; wait for it before the server (and its namespace) goes.
  for (let i = 0; i < 100 && !fs.existsSync(notified); ++i) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(fs.readFileSync(notified, 'utf8'),
    '-a\nQuillmere\n--\nQuillmere \u2014 Agent Cleanup\nCleaned 2 item(s) (1.5 MB freed)\n');

  assert.equal(await callError('quillmere_execute_cleanup', { proposal_id: proposal.proposalId, user_confirmed: true }),
    'Proposal not found or already executed/expired');
});

test('nothing was written to standard error', () => {
  assert.equal(stderr, '');
});
