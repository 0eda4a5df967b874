// Version ordering for the update prompt: three numeric parts, then the pre-release suffix.

interface ParsedVersion {
  parts: (number | string)[];
  suffix: string | null;
}

function parseVersion(version: string): ParsedVersion {
  const dash = version.indexOf('-');
  const core = dash >= 0 ? version.slice(0, dash) : version;
  const suffix = dash >= 0 ? version.slice(dash + 1) : null;
  const parts = core.split('.').slice(0, 3).map((part) => (/^\d+$/.test(part) ? Number(part) : part));
  while (parts.length < 3) parts.push(0);
  return { parts, suffix };
}

/**
 * Negative when a ranks below b, positive when above, 0 when equal. Each of the first three dot
 * parts compares as a number; a numeric part ranks above one that is not; with equal parts a
 * version without a suffix ranks above one with it, and two suffixes compare as text.
 */
export function compareVersions(a: string, b: string): number {
  const left = parseVersion(a);
  const right = parseVersion(b);
  for (let i = 0; i < 3; i++) {
    const x = left.parts[i];
    const y = right.parts[i];
    if (typeof x === 'number' && typeof y === 'number') {
      if (x !== y) return x < y ? -1 : 1;
    } else if (typeof x === 'number') {
      return 1;
    } else if (typeof y === 'number') {
      return -1;
    } else if (x !== y) {
      return String(x) < String(y) ? -1 : 1;
    }
  }
  if (left.suffix === right.suffix) return 0;
  if (left.suffix === null) return 1;
  if (right.suffix === null) return -1;
  return left.suffix < right.suffix ? -1 : 1;
}

export type UpdatePrompt = 'required' | 'recommended' | null;

function isVersionText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/** Which prompt the published versions call for. */
export function updatePrompt(
  published: { latest_version?: unknown; required_version?: unknown } | undefined,
  clientVersion: string,
  maybeLaterChosen: boolean,
): UpdatePrompt {
  if (!published) return null;
  if (isVersionText(published.required_version) && compareVersions(published.required_version, clientVersion) > 0) {
    return 'required';
  }
  if (!maybeLaterChosen && isVersionText(published.latest_version) && compareVersions(published.latest_version, clientVersion) > 0) {
    return 'recommended';
  }
  return null;
}
