// Generated passwords: 15 characters drawn uniformly from a pool of 92. Bytes of 184 (= 2 × 92) or
// more are discarded so that `byte % 92` favours no character.

export const PASSWORD_POOL =
  'abcdefghijklmnopqrstuvwxyz' + 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' + '0123456789' + '!@#$%^&*()+_-=}{[]|:;"/?.><,`~';
export const GENERATED_LENGTH = 15;
const BATCH = 256;
const LIMIT = 2 * PASSWORD_POOL.length;

export type RandomBytes = (count: number) => Uint8Array;

const cryptoBytes: RandomBytes = (count) => crypto.getRandomValues(new Uint8Array(count));

export function generatePassword(randomBytes: RandomBytes = cryptoBytes): string {
  let out = '';
  while (out.length < GENERATED_LENGTH) {
    for (const byte of randomBytes(BATCH)) {
      if (byte >= LIMIT) continue;
      out += PASSWORD_POOL.charAt(byte % PASSWORD_POOL.length);
      if (out.length === GENERATED_LENGTH) break;
    }
  }
  return out;
}
