import { describe, expect, it } from 'vitest';
import { findLinks, isInsecureTarget } from './noteLinks';

describe('findLinks', () => {
  it.each([
    ['a www word with a path', 'see www.example.com/a/b?c=1 now', [[4, 27, 'https://www.example.com/a/b?c=1']]],
    ['https kept as written', 'HTTPS://Example.com:8443/x', [[0, 26, 'HTTPS://Example.com:8443/x']]],
    ['http kept as written', 'go http://plain.example', [[3, 23, 'http://plain.example']]],
    ['a repeated address at both places', 'www.a.io and www.a.io', [[0, 8, 'https://www.a.io'], [13, 21, 'https://www.a.io']]],
    ['the path stops at white space', 'www.a.io/x\ty', [[0, 10, 'https://www.a.io/x']]],
    ['a bare host is no address', 'example.com and ftp://x.org', []],
    ['a port without digits ends the host', 'www.a.io:x', [[0, 8, 'https://www.a.io']]],
  ])('%s', (_name, text, expected) => {
    expect(findLinks(text).map((l) => [l.start, l.end, l.target])).toEqual(expected);
  });

  it.each([
    ['http://a.io', true],
    ['HTTP://a.io', true],
    ['https://a.io', false],
  ])('%s insecure: %s', (target, insecure) => expect(isInsecureTarget(target)).toBe(insecure));
});
