import { describe, expect, it } from 'vitest';
import { loadStrengthMeter } from './passwordStrength';

describe('password strength', () => {
  it('rates common and patterned passwords low and long random ones high', async () => {
    const score = await loadStrengthMeter();
    expect(score('password')).toBe(0);
    expect(score('qwerty123')).toBeLessThanOrEqual(1);
    expect(score('abcdabcdabcd')).toBeLessThanOrEqual(1);
    expect(score('r7#Qm!v2Lp@9xZ&w')).toBe(4);
  });
});
