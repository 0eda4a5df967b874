// Every test signs in with numbers of its own, so attempt limits and accounts never meet. Lines
// 0100-0199 are left to the demo accounts.
let next = 200 + Math.floor(Math.random() * 48) * 100;

/** A valid US mobile number in E.164 and the national digits typed into the field. */
export function freshNumber(): { e164: string; national: string } {
  next += 1;
  const line = String(next % 10000).padStart(4, '0');
  const national = `201555${line}`;
  return { e164: `+1${national}`, national };
}
