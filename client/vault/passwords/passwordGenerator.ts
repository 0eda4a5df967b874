// Generated passwords: by default 15 characters drawn uniformly from a pool of 92. The user may choose
// another length and leave out character sets; the pool is then the chosen sets in the same order.
// Bytes at or above the largest multiple of the pool's size that fits in a byte are discarded, so that
// `byte % size` favours no character (for the 92 that is 184 = 2 × 92).

export const CHARACTER_SETS = {
  lower: 'abcdefghijklmnopqrstuvwxyz',
  upper: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  digits: '0123456789',
  symbols: '!@#$%^&*()+_-=}{[]|:;"/?.><,`~',
} as const;
export type CharacterSet = keyof typeof CHARACTER_SETS;

export const PASSWORD_POOL = CHARACTER_SETS.lower + CHARACTER_SETS.upper + CHARACTER_SETS.digits + CHARACTER_SETS.symbols;
export const GENERATED_LENGTH = 15;
export const LENGTH_RANGE = { min: 8, max: 64 } as const;

export interface GeneratorOptions {
  length: number;
  sets: Record<CharacterSet, boolean>;
}

export const DEFAULT_GENERATOR: GeneratorOptions = { length: GENERATED_LENGTH, sets: { lower: true, upper: true, digits: true, symbols: true } };

const BATCH = 256;

export type RandomBytes = (count: number) => Uint8Array;

const cryptoBytes: RandomBytes = (count) => crypto.getRandomValues(new Uint8Array(count));

/** The chosen sets in their fixed order; every set when none is chosen, so there is always a pool. */
export function poolFor(sets: GeneratorOptions['sets']): string {
  const chosen = (Object.keys(CHARACTER_SETS) as CharacterSet[]).filter((set) => sets[set]);
  return (chosen.length ? chosen : (Object.keys(CHARACTER_SETS) as CharacterSet[])).map((set) => CHARACTER_SETS[set]).join('');
}

/** The length kept within the offered range (a whole number). */
export function clampLength(length: number): number {
  if (!Number.isFinite(length)) return GENERATED_LENGTH;
  return Math.min(LENGTH_RANGE.max, Math.max(LENGTH_RANGE.min, Math.round(length)));
}

export function generatePassword(randomBytes: RandomBytes = cryptoBytes, options: GeneratorOptions = DEFAULT_GENERATOR): string {
  const pool = poolFor(options.sets);
  const length = clampLength(options.length);
  const limit = Math.floor(256 / pool.length) * pool.length;
  let out = '';
  while (out.length < length) {
    for (const byte of randomBytes(BATCH)) {
      if (byte >= limit) continue;
      out += pool.charAt(byte % pool.length);
      if (out.length === length) break;
    }
  }
  return out;
}
