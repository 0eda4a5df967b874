// Web addresses found in a note's text when it is shown; they are never stored as nodes.

const ADDRESS = /(?:https?:\/\/|www\.)[a-zA-Z0-9\-.]+(:[0-9]+)?(\/[^\s]*)?/gi;

export interface FoundLink {
  start: number;
  end: number;
  target: string;
}

export function linkTarget(text: string): string {
  return /^https?:\/\//i.test(text) ? text : `https://${text}`;
}

/** Plain HTTP asks for confirmation before it opens, whatever the case of the scheme. */
export function isInsecureTarget(target: string): boolean {
  return /^http:\/\//i.test(target);
}

/** Each address at its own place, so that a repeated address is a link every time. */
export function findLinks(text: string): FoundLink[] {
  return Array.from(text.matchAll(ADDRESS), (match) => ({
    start: match.index,
    end: match.index + match[0].length,
    target: linkTarget(match[0]),
  }));
}
