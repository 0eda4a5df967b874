import { describe, expect, it } from 'vitest';
import { compareVersions, updatePrompt } from './versionGate';

describe('version ordering', () => {
  it.each([
    ['2.10.0', '2.6.5', 1],
    ['2.6.5', '2.6.5', 0],
    ['2.6.4', '2.6.5', -1],
    ['3.0.0', '2.99.99', 1],
    ['2.6.5-beta', '2.6.5', -1],
    ['2.6.5', '2.6.5-rc.1', 1],
    ['2.6.5-alpha', '2.6.5-beta', -1],
    ['2.6.6-alpha', '2.6.5', 1],
    ['2.x.0', '2.1.0', -1],
    ['2.6', '2.6.0', 0],
  ])('%s against %s → %i', (a, b, expected) => {
    expect(Math.sign(compareVersions(a, b))).toBe(expected);
  });
});

describe('update prompt', () => {
  it.each([
    [{ latest_version: '2.10.0', required_version: '2.0.0' }, false, 'recommended'],
    [{ latest_version: '2.6.5', required_version: '2.6.5' }, false, null],
    [{ latest_version: '2.6.5', required_version: '2.6.5-hotfix' }, false, null],
    [{ latest_version: '3.0.0', required_version: '3.0.0' }, false, 'required'],
    [{ latest_version: '3.0.0', required_version: '3.0.0' }, true, 'required'],
    [{ latest_version: '2.7.0' }, true, null],
    [{ latest_version: 7, required_version: null }, false, null],
    [undefined, false, null],
  ])('%j with "Maybe Later" %s → %s', (published, maybeLater, expected) => {
    expect(updatePrompt(published, '2.6.5', maybeLater)).toBe(expected);
  });
});
