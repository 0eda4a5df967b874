import dayjs from 'dayjs';

/** "March 05, 2024"; null when there is no readable date. */
export function formatMemberSince(date: unknown): string | null {
  if (typeof date !== 'string' && typeof date !== 'number') return null;
  const parsed = dayjs(date);
  return parsed.isValid() ? parsed.format('MMMM DD, YYYY') : null;
}

export function fullName(person: { first_name?: unknown; last_name?: unknown } | undefined): string {
  const part = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
  return [part(person?.first_name), part(person?.last_name)].filter(Boolean).join(' ');
}

/** "Account Deleted" carries the leaving comment, or the own mobile number when there is none. */
export function accountDeletedEventValue(comment: string, mobileNumber: string | undefined): string | null {
  const text = comment.trim();
  return text || mobileNumber || null;
}
