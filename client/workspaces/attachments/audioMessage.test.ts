import { describe, expect, it } from 'vitest';
import { isAudioMessage, playableAudioUrl } from './audioMessage';

describe('playableAudioUrl', () => {
  it.each([
    ['"data:audio/webm;codecs=opus;base64,AAAA"', 'data:audio/mpeg;base64,AAAA'],
    ['data:audio/webm;codecs=opus;base64,AAAA', 'data:audio/mpeg;base64,AAAA'],
    ['  "data:audio/mp4;base64,BBBB"\n', 'data:audio/mp4;base64,BBBB'],
    ['data:audio/mpeg,CCCC', 'data:audio/mpeg,CCCC'],
  ])('plays %j as %j', (text, url) => {
    expect(playableAudioUrl(text)).toBe(url);
  });

  it.each(['', '""', 'https://example.test/track.mp3', '"javascript:alert(1)"', 'data:text/html;base64,PHNjcmlwdD4=', 'data:audio'])(
    'refuses %j',
    (text) => {
      expect(playableAudioUrl(text)).toBeUndefined();
    },
  );
});

describe('isAudioMessage', () => {
  it.each([
    [{ name: 'AudioMessage.txt', content_type: 'text/plain' }, true],
    [{ name: 'AudioMessage.txt', content_type: 'text/plain; charset=utf-8' }, true],
    [{ name: 'AudioMessage.txt', content_type: 'application/octet-stream' }, false],
    [{ name: 'notes.txt', content_type: 'text/plain' }, false],
  ])('%j is an audio message: %s', (attachment, expected) => {
    expect(isAudioMessage(attachment)).toBe(expected);
  });
});
