/** A code the verify buttons accept: exactly six ASCII digits. */
export function isSixDigitCode(code: string): boolean {
  return /^[0-9]{6}$/.test(code);
}
