// The built site is small: every file of it, gzipped, at most 600 KB in all.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { required } from './common.mjs';

test('the whole site is at most 600 KB gzipped', () => {
  const site = required('TOLVARAN_SITE');
  let total = 0;
  const sizes = [];
  for (const name of readdirSync(site)) {
    const size = gzipSync(readFileSync(join(site, name)), { level: 9 }).length;
    sizes.push(`${name} ${size}`);
    total += size;
  }
  console.log(`site, gzipped: ${total} bytes (${sizes.join(', ')})`);
  assert.ok(total <= 600 * 1024, `the site is ${total} bytes gzipped`);
});
