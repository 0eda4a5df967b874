// Client-made identifiers: random version-4 UUIDs. Service ids never have that form, so any id that
// does is treated as not yet accepted and is never put into a service request.

const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const NIL_UUID = '00000000-0000-0000-0000-000000000000';

export function isClientMadeId(id: string | number | null | undefined): boolean {
  if (id === undefined || id === null) return false;
  const text = String(id);
  return text === NIL_UUID || UUID_PATTERN.test(text);
}

export function newClientId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export const OPTIMISTIC_ID_ERROR = 'Cannot make API request with optimistic file id.';

/** The id as it may go into a service path; refuses client-made ids before anything is sent. */
export function serviceId(id: string | number): string {
  if (isClientMadeId(id)) throw new Error(OPTIMISTIC_ID_ERROR);
  return encodeURIComponent(String(id));
}
