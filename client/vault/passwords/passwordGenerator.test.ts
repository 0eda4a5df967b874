import { describe, expect, it } from 'vitest';
import { CHARACTER_SETS, DEFAULT_GENERATOR, GENERATED_LENGTH, generatePassword, PASSWORD_POOL, poolFor, type CharacterSet, type GeneratorOptions } from './passwordGenerator';

describe('password generator', () => {
  it('has the 92 pool characters in their order', () => {
    expect(PASSWORD_POOL).toHaveLength(92);
    expect(new Set(PASSWORD_POOL).size).toBe(92);
    const symbols = [0x21, 0x40, 0x23, 0x24, 0x25, 0x5e, 0x26, 0x2a, 0x28, 0x29, 0x2b, 0x5f, 0x2d, 0x3d, 0x7d,
      0x7b, 0x5b, 0x5d, 0x7c, 0x3a, 0x3b, 0x22, 0x2f, 0x3f, 0x2e, 0x3e, 0x3c, 0x2c, 0x60, 0x7e];
    expect(PASSWORD_POOL.slice(62)).toBe(String.fromCharCode(...symbols));
  });

  it('draws 15 pool characters, and over many draws every pool character', () => {
    const seen = new Set<string>();
    for (let i = 0; i < 2000; i++) {
      const password = generatePassword();
      expect(password).toHaveLength(GENERATED_LENGTH);
      for (const c of password) {
        expect(PASSWORD_POOL).toContain(c);
        seen.add(c);
      }
    }
    expect(seen.size).toBe(92);
  });

  it('discards bytes of 184 and more and asks for 256 more when a batch runs out', () => {
    const requests: number[] = [];
    const batches = [
      [184, 255, 0, 91, 92, 183, ...Array<number>(250).fill(200)],
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11],
    ];
    const password = generatePassword((count) => {
      requests.push(count);
      return Uint8Array.from(batches[requests.length - 1] ?? []);
    });
    expect(requests).toEqual([256, 256]);
    const at = (i: number) => PASSWORD_POOL.charAt(i);
    expect(password).toBe([0, 91, 0, 91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11].map(at).join(''));
  });
});

describe('generator options', () => {
  const only = (sets: Partial<Record<CharacterSet, boolean>>): GeneratorOptions['sets'] => ({ lower: false, upper: false, digits: false, symbols: false, ...sets });

  it.each<[string, Partial<Record<CharacterSet, boolean>>, string]>([
    ['digits only', { digits: true }, CHARACTER_SETS.digits],
    ['letters', { lower: true, upper: true }, CHARACTER_SETS.lower + CHARACTER_SETS.upper],
    ['no symbols', { lower: true, upper: true, digits: true }, CHARACTER_SETS.lower + CHARACTER_SETS.upper + CHARACTER_SETS.digits],
    ['nothing chosen falls back to every set', {}, PASSWORD_POOL],
  ])('%s: draws from exactly that pool', (_, sets, pool) => {
    expect(poolFor(only(sets))).toBe(pool);
    const seen = new Set<string>();
    for (let i = 0; i < 300; i++) for (const c of generatePassword(undefined, { length: 40, sets: only(sets) })) seen.add(c);
    expect([...seen].sort().join('')).toBe([...pool].sort().join(''));
  });

  it('keeps the unbiased cut for the pool in use: 250 of 10 digits, bytes from 250 on discarded', () => {
    const password = generatePassword(() => Uint8Array.from([250, 255, 249, 0, 13, ...Array<number>(251).fill(1)]), { length: 8, sets: only({ digits: true }) });
    expect(password).toBe('90311111');
  });

  it.each([
    [3, 8],
    [20, 20],
    [1000, 64],
    [Number.NaN, GENERATED_LENGTH],
  ])('a length of %d gives %d characters', (asked, given) => {
    expect(generatePassword(undefined, { ...DEFAULT_GENERATOR, length: asked })).toHaveLength(given);
  });
});
