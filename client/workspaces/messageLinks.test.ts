import { describe, expect, it } from 'vitest';
import { hostList, linkCardFor, messageTextParts, postCardContent, previewPicture, singleLink, withoutTrailingLink, type LinkSettings, type TextPart } from './messageLinks';

const MAPS = 'https://maps.example.com/search?q=';
const links: LinkSettings = {
  videoHosts: hostList('youtube.com, YOUTU.BE'),
  videoEmbedUrl: 'https://player.example.com/embed/',
  postHosts: hostList('x.com,www.twitter.com'),
  mapSearchUrl: MAPS,
};

const linked = (parts: readonly TextPart[]): [string, string][] => parts.filter((p) => p.href).map((p) => [p.text, p.href ?? '']);

describe('messageTextParts', () => {
  it.each<[string, string, [string, string][]]>([
    ['whole text a phone number', '202-555-0143', [['202-555-0143', 'tel://+12025550143']]],
    ['the same number in a sentence', 'call 202-555-0143 today', []],
    ['a number in full-width digits', '２０２５５５０１４３', [['２０２５５５０１４３', 'tel://+12025550143']]],
    ['numbers split at "&"', '202-555-0143 & (202) 555-0199', [['202-555-0143', 'tel://+12025550143'], ['(202) 555-0199', 'tel://+12025550199']]],
    ['numbers split at "*%^"', '2025550143*%^2025550199', [['2025550143', 'tel://+12025550143'], ['2025550199', 'tel://+12025550199']]],
    ['a bare domain', 'see example.com now', [['example.com', 'http://example.com']]],
    ['a query keeps its "&"', 'https://example.com/a?x=1 & y=2 &b', [['https://example.com/a?x=1', 'https://example.com/a?x=1']]],
    ['a query "&" without spaces', 'open https://example.com/p?a=1&b=2 please', [['https://example.com/p?a=1&b=2', 'https://example.com/p?a=1&b=2']]],
    ['an e-mail address', 'write to someone@example.com', []],
    ['a link ending in "to"', 'go to talk.to', []],
    ['a non-http scheme', 'ftp://example.com/file and file:///etc/passwd and mailto:a@example.com', []],
    ['a script target', 'javascript:alert(1)', []],
    ['a street address alone', '123 Main Street, Springfield 62704', [['123 Main Street, Springfield 62704', `${MAPS}123%20Main%20Street%2C%20Springfield%2062704`]]],
    ['an address joined by "&"', '10 Elm St 5 & https://example.org', [['10 Elm St 5', `${MAPS}10%20Elm%20St%205`], ['https://example.org', 'https://example.org']]],
    ['a local address without a dot', 'open LOCALHOST/status now', [['LOCALHOST/status', 'http://LOCALHOST/status']]],
    ['words without any sign of a link', 'Message 12 & more', []],
  ])('%s', (_case, text, expected) => {
    const parts = messageTextParts(text, MAPS);
    expect(linked(parts)).toEqual(expected);
    expect(parts.map((p) => p.text).join('')).toBe(text);
  });

  it('keeps markup as text', () => {
    const text = '<img src=x onerror=alert(1)> & <b>hi</b>';
    expect(messageTextParts(text, MAPS)).toEqual([{ text }]);
  });

  it('keeps one result per text and search address', () => {
    const text = '9 Oak Lane 1234';
    const first = messageTextParts(text, MAPS);
    expect(messageTextParts(text, MAPS)).toBe(first);
    expect(linked(messageTextParts(text, 'https://other.example/?q='))).toEqual([[text, 'https://other.example/?q=9%20Oak%20Lane%201234']]);
    expect(linked(messageTextParts(text, 'javascript:'))).toEqual([]);
    expect(linked(messageTextParts(text, MAPS))).toEqual([[text, `${MAPS}9%20Oak%20Lane%201234`]]);
  });

  it('makes no map link when the search address is not a web address', () => {
    expect(linked(messageTextParts('123 Main Street 62704', 'javascript:alert('))).toEqual([]);
  });
});

describe('linkCardFor', () => {
  it.each<[string, string, ReturnType<typeof linkCardFor>]>([
    ['a post link alone', ' https://x.com/someone/status/1234567 ', { kind: 'post', url: 'https://x.com/someone/status/1234567', postId: '1234567' }],
    ['a post link on the other host with www', 'https://www.twitter.com/a/status/99', { kind: 'post', url: 'https://www.twitter.com/a/status/99', postId: '99' }],
    ['a post host without a status path', 'https://x.com/someone', { kind: 'preview', url: 'https://x.com/someone' }],
    ['a video link', 'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3', { kind: 'video', url: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3', embedUrl: 'https://player.example.com/embed/dQw4w9WgXcQ' }],
    ['a short video link', 'https://youtu.be/dQw4w9WgXcQ', { kind: 'video', url: 'https://youtu.be/dQw4w9WgXcQ', embedUrl: 'https://player.example.com/embed/dQw4w9WgXcQ' }],
    ['a video link with an odd id', 'https://youtube.com/watch?v=%22%3E%3Cscript', { kind: 'preview', url: 'https://youtube.com/watch?v=%22%3E%3Cscript' }],
    ['any other link', 'example.org/page', { kind: 'preview', url: 'http://example.org/page' }],
    ['a post link followed by words', 'https://x.com/someone/status/1234567 look', undefined],
    ['two links', 'https://example.org https://example.com', undefined],
    ['an e-mail address', 'someone@example.com', undefined],
    ['a non-http scheme', 'ftp://example.com/file', undefined],
    ['no text', '', undefined],
  ])('%s', (_case, text, card) => {
    expect(linkCardFor(text, links)).toEqual(card);
  });

  it('a post link followed by words is linkified text', () => {
    expect(linked(messageTextParts('https://x.com/someone/status/1234567 look', MAPS))).toEqual([
      ['https://x.com/someone/status/1234567', 'https://x.com/someone/status/1234567'],
    ]);
  });

  it('shows no player when the player address is not a web address', () => {
    expect(linkCardFor('https://youtu.be/dQw4w9WgXcQ', { ...links, videoEmbedUrl: '' })?.kind).toBe('preview');
  });
});

it('singleLink is the address of a one-link text only', () => {
  expect(singleLink('  www.example.com  ')).toBe('http://www.example.com');
  expect(singleLink('www.example.com and more')).toBeUndefined();
});

it('withoutTrailingLink drops the short link a post ends with', () => {
  expect(withoutTrailingLink('Big news today https://t.example/abc ')).toBe('Big news today');
  expect(withoutTrailingLink('https://t.example/abc in the middle')).toBe('https://t.example/abc in the middle');
});

it.each<[string, { title?: string; description?: string }, { author: string; text: string }]>([
  ['an author and quoted text', { title: 'Ada Lovelace on X: "Engines at work https://t.example/xyz"' }, { author: 'Ada Lovelace', text: 'Engines at work' }],
  ['curly quotes', { title: 'Ada on X: \u201cHi there\u201d' }, { author: 'Ada', text: 'Hi there' }],
  ['a plain title and a description', { title: 'Ada', description: 'Hello https://t.example/1' }, { author: 'Ada', text: 'Hello' }],
  ['nothing', {}, { author: '', text: '' }],
])('postCardContent: %s', (_case, preview, content) => {
  expect(postCardContent(preview)).toEqual(content);
});

it('previewPicture takes web addresses only', () => {
  expect(previewPicture({ image: { url: 'https://example.com/a.png', logo: 'https://example.com/l.png' } })).toBe('https://example.com/a.png');
  expect(previewPicture({ image: { logo: 'https://example.com/l.png' } })).toBe('https://example.com/l.png');
  expect(previewPicture({ image: { url: 'javascript:alert(1)' } })).toBeUndefined();
  expect(previewPicture(undefined)).toBeUndefined();
});
