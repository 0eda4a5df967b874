import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSaveCadence, jsonEqual, type SaveRequest } from './saveCadence';

type Doc = { text: string }[];
const load: Doc = [{ text: 'a' }];

function cadence(online = true) {
  const saves: SaveRequest<Doc>[] = [];
  const state = { online };
  const c = createSaveCadence<Doc>({ valueAtLoad: load, online: () => state.online, save: (r) => saves.push(r) });
  return { c, saves, state };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('save cadence', () => {
  it('asks nothing for a note left unchanged (the same document again, an untouched title)', () => {
    const { c, saves } = cadence();
    expect(c.bodyChanged(load, 'T')).toBe(false);
    expect(c.bodyChanged([{ text: 'a' }], 'T')).toBe(false);
    c.titleBlurred('T');
    vi.advanceTimersByTime(5000);
    expect(saves).toEqual([]);
  });

  it('saves once per pause, the last document without the untouched title, 500 ms after the last change', () => {
    const { c, saves } = cadence();
    expect(c.bodyChanged([{ text: 'ab' }], 'T')).toBe(true);
    vi.advanceTimersByTime(400);
    c.bodyChanged([{ text: 'abc' }], 'T');
    vi.advanceTimersByTime(499);
    expect(saves).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(saves).toEqual([{ document: [{ text: 'abc' }] }]);
    vi.advanceTimersByTime(5000);
    expect(saves).toHaveLength(1);
  });

  it('a change back to the value at load replaces the waiting save by one of that value', () => {
    const { c, saves } = cadence();
    c.bodyChanged([{ text: 'ab' }], 'T');
    vi.advanceTimersByTime(200);
    expect(c.bodyChanged([{ text: 'a' }], 'T')).toBe(false);
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ document: [{ text: 'a' }] }]);
  });

  it('a change back to the value at load after a save has run is saved too', () => {
    const { c, saves } = cadence();
    c.bodyChanged([{ text: 'ab' }], 'T');
    vi.advanceTimersByTime(500);
    c.bodyChanged([{ text: 'a' }], 'T');
    vi.advanceTimersByTime(500);
    expect(saves.map((s) => s.document)).toEqual([[{ text: 'ab' }], [{ text: 'a' }]]);
  });

  it('waits 499 ms while offline', () => {
    const { c, saves } = cadence(false);
    c.bodyChanged([{ text: 'ab' }], 'T');
    vi.advanceTimersByTime(498);
    expect(saves).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(saves).toHaveLength(1);
  });

  it('a changed title is saved when the field loses the focus, with the body changed before it', () => {
    const { c, saves } = cadence();
    c.bodyChanged([{ text: 'ab' }], 'Old');
    c.titleChanged();
    c.titleBlurred('New');
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ name: 'New', document: [{ text: 'ab' }] }]);
    c.titleBlurred('New');
    vi.advanceTimersByTime(500);
    expect(saves).toHaveLength(1);
  });

  it('after a save, a title saved alone carries no document, and a body save no title', () => {
    const { c, saves } = cadence();
    c.bodyChanged([{ text: 'ab' }], 'T');
    vi.advanceTimersByTime(500);
    c.titleChanged();
    c.titleBlurred('New');
    vi.advanceTimersByTime(500);
    c.bodyChanged([{ text: 'abc' }], 'New');
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ document: [{ text: 'ab' }] }, { name: 'New' }, { document: [{ text: 'abc' }] }]);
  });

  it('a title typed and not yet left goes with the next body save', () => {
    const { c, saves } = cadence();
    c.titleChanged();
    c.bodyChanged([{ text: 'ab' }], 'Typed');
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ name: 'Typed', document: [{ text: 'ab' }] }]);
  });

  it('a title saved alone carries no document', () => {
    const { c, saves } = cadence();
    c.titleChanged();
    c.titleBlurred('New');
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ name: 'New' }]);
  });
});

describe('jsonEqual', () => {
  it.each([
    [{ a: 1, b: [1, { c: true }] }, { b: [1, { c: true }], a: 1 }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [[1, 2], { 0: 1, 1: 2 }, false],
    [{ checked: false }, { checked: true }, false],
  ])('%j = %j: %s', (a, b, equal) => expect(jsonEqual(a, b)).toBe(equal));

  it('is settled only while no save waits and no typed title waits for its field to be left', () => {
    const { c } = cadence();
    expect(c.settled()).toBe(true);
    c.bodyChanged([{ text: 'ab' }], 'T');
    expect(c.settled()).toBe(false);
    vi.advanceTimersByTime(500);
    expect(c.settled()).toBe(true);
    c.titleChanged();
    expect(c.settled()).toBe(false);
    c.titleBlurred('New');
    expect(c.settled()).toBe(false);
    vi.advanceTimersByTime(500);
    expect(c.settled()).toBe(true);
  });

  it('a version followed from elsewhere asks for no save, and changes are compared with it', () => {
    const { c, saves } = cadence();
    c.followed([{ text: 'theirs' }]);
    expect(c.bodyChanged([{ text: 'theirs' }], 'T')).toBe(false);
    expect(c.bodyChanged([{ text: 'theirs!' }], 'T')).toBe(true);
    expect(c.bodyChanged([{ text: 'theirs' }], 'T')).toBe(false);
    vi.advanceTimersByTime(500);
    expect(saves).toEqual([{ document: [{ text: 'theirs' }] }]);
  });
});
