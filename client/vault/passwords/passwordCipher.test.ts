import { createCipheriv, createDecipheriv, createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import vectors from './fixtures/cipherVectors.json';
import { decryptPassword, encryptPassword, readStoredPassword } from './passwordCipher';

const { passphrase } = vectors;

/** OpenSSL's EVP_BytesToKey(MD5, 1 iteration), written independently of the module under test. */
function opensslKey(pass: string, salt: Buffer): { key: Buffer; iv: Buffer } {
  let block = Buffer.alloc(0);
  let all = Buffer.alloc(0);
  while (all.length < 48) {
    block = createHash('md5').update(Buffer.concat([block, Buffer.from(pass, 'utf8'), salt])).digest();
    all = Buffer.concat([all, block]);
  }
  return { key: all.subarray(0, 32), iv: all.subarray(32, 48) };
}

function nodeEncrypt(plain: string, pass: string): string {
  const salt = Buffer.from('0011223344556677', 'hex');
  const { key, iv } = opensslKey(pass, salt);
  const cipher = createCipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([Buffer.from('Salted__'), salt, cipher.update(plain, 'utf8'), cipher.final()]).toString('base64');
}

function nodeDecrypt(stored: string, pass: string): string {
  const bytes = Buffer.from(stored, 'base64');
  expect(bytes.subarray(0, 8).toString('latin1')).toBe('Salted__');
  const { key, iv } = opensslKey(pass, bytes.subarray(8, 16));
  const decipher = createDecipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([decipher.update(bytes.subarray(16)), decipher.final()]).toString('utf8');
}

describe('password cipher', () => {
  it.each(vectors.vectors)('reads what the OpenSSL command line wrote for "$plain"', ({ plain, cipher }) => {
    expect(decryptPassword(cipher, passphrase)).toEqual({ ok: true, password: plain });
  });

  it.each(vectors.vectors.map((v) => v.plain))('agrees with OpenSSL both ways for "%s"', (plain) => {
    const stored = encryptPassword(plain, passphrase);
    expect(stored).toMatch(/^U2FsdGVkX1[0-9A-Za-z+/]+=*$/);
    expect(nodeDecrypt(stored, passphrase)).toBe(plain);
    expect(decryptPassword(nodeEncrypt(plain, passphrase), passphrase)).toEqual({ ok: true, password: plain });
  });

  it('salts every encryption anew, and both texts read back', () => {
    const first = encryptPassword('same password', passphrase);
    const second = encryptPassword('same password', passphrase);
    expect(first).not.toBe(second);
    expect(decryptPassword(first, passphrase)).toEqual({ ok: true, password: 'same password' });
    expect(decryptPassword(second, passphrase)).toEqual({ ok: true, password: 'same password' });
  });

  const salted = (body: Buffer) => Buffer.concat([Buffer.from('Salted__'), Buffer.alloc(8, 7), body]).toString('base64');
  // A wrong key gives a random last block: padding that happens to be valid then reads as garbage.
  it.each([
    ['a wrong passphrase', vectors.vectors[0]?.cipher ?? '', 'wrong-passphrase', ['bad-padding', 'not-utf8']],
    ['text that is not Base64', 'not base64 at all!', passphrase, ['not-base64']],
    ['Base64 with a broken length', 'U2FsdGVkX1', passphrase, ['not-base64']],
    ['Base64 without the salted header', Buffer.from('0123456789abcdef0123456789abcdef').toString('base64'), passphrase, ['not-salted']],
    ['a header with no cipher text', salted(Buffer.alloc(0)), passphrase, ['not-salted']],
    ['a body that is not whole blocks', salted(Buffer.alloc(20, 1)), passphrase, ['bad-padding']],
    ['no passphrase configured', vectors.vectors[0]?.cipher ?? '', '', ['no-passphrase']],
  ] as const)('fails cleanly on %s', (_, stored, pass, failures) => {
    const result = decryptPassword(stored, pass);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(failures).toContain(result.failure);
  });

  it('fails on invalid UTF-8 behind a valid padding', () => {
    const salt = Buffer.alloc(8, 3);
    const { key, iv } = opensslKey(passphrase, salt);
    const cipher = createCipheriv('aes-256-cbc', key, iv);
    const body = Buffer.concat([cipher.update(Buffer.from([0xff, 0xfe, 0x41])), cipher.final()]);
    const stored = Buffer.concat([Buffer.from('Salted__'), salt, body]).toString('base64');
    expect(decryptPassword(stored, passphrase)).toEqual({ ok: false, failure: 'not-utf8' });
  });

  it('reads an absent or empty stored password as empty, and refuses to encrypt without a passphrase', () => {
    expect(readStoredPassword(null, passphrase)).toEqual({ ok: true, password: '' });
    expect(readStoredPassword('', passphrase)).toEqual({ ok: true, password: '' });
    expect(() => encryptPassword('x', '')).toThrow(/PASSWORD_PUBLIC_KEY/);
  });
});
