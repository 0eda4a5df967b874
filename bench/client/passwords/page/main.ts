// The client's password cipher in the page, timed over a batch: each password encrypted, then read back.
import { decryptPassword, encryptPassword } from '../../../../client/vault/passwords/passwordCipher';

declare global {
  interface Window {
    benchCipher: (passwords: string[], passphrase: string) => { ms: number; mismatches: number };
  }
}

window.benchCipher = (passwords, passphrase) => {
  const start = performance.now();
  let mismatches = 0;
  for (const plain of passwords) {
    const read = decryptPassword(encryptPassword(plain, passphrase), passphrase);
    if (!read.ok || read.password !== plain) mismatches++;
  }
  return { ms: performance.now() - start, mismatches };
};
