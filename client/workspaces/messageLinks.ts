// How message text becomes links: web links, whole-piece phone numbers and street addresses, and
// which single-link messages show a card. Only http(s) and tel targets ever come out of here.
import { findPhoneNumbersInText } from 'libphonenumber-js';
import * as linkify from 'linkifyjs';
import type { LinkPreview } from './workspaceRecords';

/** A run of message text; `href` set when it is a link. */
export interface TextPart {
  text: string;
  href?: string;
}

export interface LinkSettings {
  /** Host names (without "www.") whose links show the embedded player. */
  videoHosts: readonly string[];
  /** The player address the video id is appended to. */
  videoEmbedUrl: string;
  /** Host names (without "www.") whose `/status/{digits}` links show a post card. */
  postHosts: readonly string[];
  /** The search address the encoded street address is appended to. */
  mapSearchUrl: string;
}

export type LinkCard =
  | { kind: 'video'; url: string; embedUrl: string }
  | { kind: 'post'; url: string; postId: string }
  | { kind: 'preview'; url: string };

const SEPARATOR = /\s*&\s*|\*%\^/g;
// Digits, a space, words, optionally a comma and more words, a space and digits.
const STREET_ADDRESS = /\d+(?: [A-Za-z.]+)+(?:,(?: [A-Za-z.]+)+)? \d+/g;
const VIDEO_ID = /^[A-Za-z0-9_-]{6,20}$/;

/** A comma-separated host setting as lower-case names without "www.". */
export function hostList(setting: string | undefined): string[] {
  return (setting ?? '')
    .split(',')
    .map((host) => bareHost(host.trim()))
    .filter((host) => host !== '');
}

function bareHost(host: string): string {
  const lower = host.toLowerCase();
  return lower.startsWith('www.') ? lower.slice(4) : lower;
}

export function isHttpUrl(target: string): boolean {
  return /^https?:\/\//i.test(target);
}

/** A recognised web link that may be opened: not an e-mail address, not ending in "to", http(s) only. */
function webLinkHref(match: { type: string; value: string; href: string }): string | undefined {
  if (match.type !== 'url') return undefined;
  if (match.value.toLowerCase().endsWith('to')) return undefined;
  return isHttpUrl(match.href) ? match.href : undefined;
}

function linkifyPiece(piece: string): TextPart[] {
  const parts: TextPart[] = [];
  let at = 0;
  for (const found of linkify.find(piece)) {
    const href = webLinkHref(found);
    if (!href) continue;
    if (found.start > at) parts.push({ text: piece.slice(at, found.start) });
    parts.push({ text: found.value, href });
    at = found.end;
  }
  if (at < piece.length) parts.push({ text: piece.slice(at) });
  return parts;
}

// Every link the recogniser finds has a dot before its top-level domain, a scheme's colon, or is on
// localhost: a text with none of them (most short messages) skips its search.
const LINK_SIGN = /[.:]|localhost/i;

/** Split points outside recognised web links, so a link's own "&" keeps its query intact. */
function separators(text: string, linkable: boolean): { start: number; end: number }[] {
  const found = Array.from(text.matchAll(SEPARATOR), (match) => {
    const core = match.index + match[0].search(/[&*]/);
    return { start: match.index, end: match.index + match[0].length, core };
  });
  // Most texts have no separator at all, and need no search for the links around one.
  if (found.length === 0 || !linkable) return found;
  const links = linkify.find(text).filter((link) => link.type === 'url');
  return found.filter((separator) => !links.some((link) => separator.core >= link.start && separator.core < link.end));
}

// The timeline mounts a row each time it scrolls into view, and finding phone numbers and links is
// by far the dearest part of drawing one: the results are kept per text, the oldest let go first.
const CACHED_TEXTS = 4000;

/** Results of `compute` by key, at most `limit` of them, the least recently used dropped first. */
function lruCache<T>(limit: number, compute: (key: string) => T): (key: string) => T {
  const entries = new Map<string, T>();
  return (key) => {
    if (entries.has(key)) {
      const value = entries.get(key) as T;
      entries.delete(key);
      entries.set(key, value);
      return value;
    }
    const value = compute(key);
    entries.set(key, value);
    if (entries.size > limit) entries.delete(entries.keys().next().value as string);
    return value;
  };
}

// Keyed "{length of the search address}:{search address}{text}".
const cachedParts = lruCache<readonly Readonly<TextPart>[]>(CACHED_TEXTS, (key) => {
  const colon = key.indexOf(':');
  const end = colon + 1 + Number(key.slice(0, colon));
  return computeTextParts(key.slice(end), key.slice(colon + 1, end));
});

/**
 * The message text as plain runs and links, in order; joined again they give the text back unchanged.
 * The same text gives the same (shared, read-only) list.
 */
export function messageTextParts(text: string, mapSearchUrl: string): readonly Readonly<TextPart>[] {
  return cachedParts(`${mapSearchUrl.length}:${mapSearchUrl}${text}`);
}

// No telephone number anywhere, country code included, has fewer digits than this (the shortest
// have seven), and most messages have fewer: those skip the number search, the dearest step here.
const FEWEST_PHONE_DIGITS = 6;

function mayHoldPhoneNumber(text: string): boolean {
  let digits = 0;
  for (let i = 0; i < text.length && digits < FEWEST_PHONE_DIGITS; i++) {
    const code = text.charCodeAt(i);
    if (code >= 48 && code <= 57) digits++;
    // Digits of other scripts (full-width, Arabic-Indic, ...) count as digits for the number search.
    else if (code > 127 && /\p{Nd}/u.test(text[i] ?? '')) digits++;
  }
  return digits >= FEWEST_PHONE_DIGITS;
}

function computeTextParts(text: string, mapSearchUrl: string): TextPart[] {
  const found = mayHoldPhoneNumber(text) ? findPhoneNumbersInText(text, 'US') : [];
  const phones = new Map(found.map((number) => [text.slice(number.startsAt, number.endsAt), number.number.number]));
  const addresses = Array.from(text.matchAll(STREET_ADDRESS), (match) => match[0]);
  const mapsAllowed = isHttpUrl(mapSearchUrl);
  const linkable = LINK_SIGN.test(text);

  const parts: TextPart[] = [];
  const addPiece = (piece: string): void => {
    if (piece === '') return;
    const phone = phones.get(piece);
    if (phone) {
      parts.push({ text: piece, href: `tel://${phone}` });
    } else if (mapsAllowed && piece.trim() !== '' && addresses.some((address) => address.includes(piece))) {
      parts.push({ text: piece, href: `${mapSearchUrl}${encodeURIComponent(piece)}` });
    } else if (linkable) {
      parts.push(...linkifyPiece(piece));
    } else {
      parts.push({ text: piece });
    }
  };
  let at = 0;
  for (const separator of separators(text, linkable)) {
    addPiece(text.slice(at, separator.start));
    parts.push({ text: text.slice(separator.start, separator.end) });
    at = separator.end;
  }
  addPiece(text.slice(at));
  return mergePlainRuns(parts);
}

function mergePlainRuns(parts: TextPart[]): TextPart[] {
  const merged: TextPart[] = [];
  for (const part of parts) {
    const last = merged.at(-1);
    if (last && last.href === undefined && part.href === undefined) last.text += part.text;
    else merged.push({ ...part });
  }
  return merged;
}

const cachedSingleLink = lruCache<string | undefined>(CACHED_TEXTS, (trimmed) => {
  if (trimmed === '' || !linkify.test(trimmed, 'url')) return undefined;
  const [found] = linkify.find(trimmed);
  return found ? webLinkHref(found) : undefined;
});

/** The link's address when the trimmed text is exactly one openable web link. */
export function singleLink(text: string | undefined): string | undefined {
  return cachedSingleLink((text ?? '').trim());
}

function videoId(url: URL): string | undefined {
  const host = bareHost(url.hostname);
  const path = url.pathname.split('/').filter((segment) => segment !== '');
  const candidate =
    host === 'youtu.be' || path.length === 1
      ? url.searchParams.get('v') ?? path[0]
      : ['embed', 'shorts', 'live', 'v'].includes(path[0] ?? '')
        ? path[1]
        : url.searchParams.get('v');
  return candidate && VIDEO_ID.test(candidate) ? candidate : undefined;
}

/** The card a message shows instead of its text, when the text is one link. */
export function linkCardFor(text: string | undefined, links: LinkSettings): LinkCard | undefined {
  const href = singleLink(text);
  if (!href) return undefined;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return undefined;
  }
  const host = bareHost(url.hostname);
  if (links.videoHosts.includes(host) && isHttpUrl(links.videoEmbedUrl)) {
    const id = videoId(url);
    if (id) return { kind: 'video', url: href, embedUrl: `${links.videoEmbedUrl}${id}` };
  }
  if (links.postHosts.includes(host)) {
    const post = /\/status\/(\d+)/.exec(url.pathname);
    if (post?.[1]) return { kind: 'post', url: href, postId: post[1] };
  }
  return { kind: 'preview', url: href };
}

/** "scheme://host" of an address, or the address itself when it cannot be read. */
export function linkOrigin(href: string): string {
  try {
    return new URL(href).origin;
  } catch {
    return href;
  }
}

/** A post's text without the short link its service appends. */
export function withoutTrailingLink(text: string): string {
  return text.replace(/\s*https?:\/\/\S+\s*$/i, '').trim();
}

/** The preview's picture when it is a web address: the page's image, else its logo. */
export function previewPicture(preview: LinkPreview | undefined): string | undefined {
  const picture = preview?.image?.url ?? preview?.image?.logo;
  return typeof picture === 'string' && isHttpUrl(picture) ? picture : undefined;
}

export interface PostCardContent {
  author: string;
  text: string;
}

/** A post's preview title reads `{author} on {service}: "{text}"`; anything else is taken as the author alone. */
export function postCardContent(preview: LinkPreview | undefined): PostCardContent {
  const title = typeof preview?.title === 'string' ? preview.title : '';
  const post = /^(.*?) on [^:]+: [\u201c"]?([\s\S]*?)[\u201d"]?$/.exec(title);
  if (post) return { author: post[1]?.trim() ?? '', text: withoutTrailingLink(post[2] ?? '') };
  const description = typeof preview?.description === 'string' ? preview.description : '';
  return { author: title.trim(), text: withoutTrailingLink(description) };
}
