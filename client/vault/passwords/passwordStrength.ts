// How hard a typed password is to guess, by zxcvbn's estimate (score 0 to 4). The estimator and its
// dictionaries are large, so they load on first use, not with the bundle.

export type StrengthScore = 0 | 1 | 2 | 3 | 4;

export const STRENGTH_LABELS: Record<StrengthScore, string> = { 0: 'Very weak', 1: 'Weak', 2: 'Fair', 3: 'Strong', 4: 'Very strong' };

export type StrengthMeter = (password: string) => StrengthScore;

let meter: Promise<StrengthMeter> | null = null;

export function loadStrengthMeter(): Promise<StrengthMeter> {
  meter ??= (async () => {
    const [{ ZxcvbnFactory }, common] = await Promise.all([import('@zxcvbn-ts/core'), import('@zxcvbn-ts/language-common')]);
    const zxcvbn = new ZxcvbnFactory({ dictionary: { ...common.dictionary }, graphs: common.adjacencyGraphs });
    return (password: string) => zxcvbn.check(password).score;
  })().catch((reason: unknown) => {
    // A failed load may be retried by the next keystroke.
    meter = null;
    throw reason;
  });
  return meter;
}
