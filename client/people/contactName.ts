// The name an invitation by number goes out with.

/** The name sent when the contact name is left empty; shown as the placeholder everywhere. */
export const PLACEHOLDER_NAME = { first_name: 'Manual', last_name: 'Entry' } as const;

export interface ContactNames {
  first_name?: string;
  last_name?: string;
}

/**
 * The first word is the first name and the second the last name; further words are dropped. Words
 * are split at runs of white space, so a doubled or leading space does not swallow a name.
 */
export function splitContactName(text: string): ContactNames {
  const words = text.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return { ...PLACEHOLDER_NAME };
  const [first, last] = words;
  return { ...(first ? { first_name: first } : {}), ...(last ? { last_name: last } : {}) };
}

/** An invitation's user named exactly "Manual" "Entry" shows the placeholder avatar and the number. */
export function isPlaceholderName(user: { first_name?: unknown; last_name?: unknown } | null | undefined): boolean {
  return user?.first_name === PLACEHOLDER_NAME.first_name && user?.last_name === PLACEHOLDER_NAME.last_name;
}

/** What the copy screen puts on the clipboard for the invited person. */
export function invitationMessage(iosLink: string, androidLink: string): string {
  return [
    "I'm inviting you to install TALVO.",
    'This is a product I trust, if you have questions get in touch with me.',
    `iOS: ${iosLink} `,
    `Android: ${androidLink}`,
  ].join('\n\n');
}
