import { describe, expect, it } from 'vitest';
import { exceedsProfilePhotoLimit, isSwitchOn, withinAttachmentLimit } from './settings';

const MIB = 1048576;

describe('settings limits and switches', () => {
  it.each([
    [250 * MIB, '250', true],
    [250.004 * MIB, '250', true],
    [250.006 * MIB, '250', false],
    [251 * MIB, 'not a number', true],
    [251 * MIB, undefined, true],
  ])('an attachment of %d bytes under limit %j passes: %s', (bytes, limit, passes) => {
    expect(withinAttachmentLimit(bytes, limit)).toBe(passes);
  });

  it.each([
    [10 * MIB, undefined, false],
    [10 * MIB + 1, undefined, true],
    [10 * MIB + 1, '20', false],
    [100 * MIB, 'abc', false],
  ])('a photo of %d bytes under limit %j is refused: %s', (bytes, limit, refused) => {
    expect(exceedsProfilePhotoLimit(bytes, limit)).toBe(refused);
  });

  it.each([
    ['true', true],
    ['True', false],
    ['1', false],
    [undefined, false],
  ])('switch %j is on: %s', (value, on) => {
    expect(isSwitchOn(value)).toBe(on);
  });
});
