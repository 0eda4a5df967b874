function firstLetter(word: string): string {
  return Array.from(word)[0] ?? '';
}

function words(text: string | null | undefined): string[] {
  return (text ?? '').trim().split(/\s+/).filter(Boolean);
}

/**
 * The letters an avatar shows without a photo, upper case; null when there is no name at all.
 * A first name alone gives the first letters of its first two words; otherwise the first letters of
 * the first and the last name.
 */
export function avatarInitials(firstName: string | null | undefined, lastName: string | null | undefined): string | null {
  const first = words(firstName);
  const last = words(lastName);
  if (first.length === 0 && last.length === 0) return null;
  const letters = first.length > 0 && last.length === 0
    ? first.slice(0, 2).map(firstLetter).join('')
    : firstLetter(first[0] ?? '') + firstLetter(last[0] ?? '');
  return letters.toUpperCase();
}
