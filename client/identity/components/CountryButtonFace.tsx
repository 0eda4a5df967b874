import { flagEmoji, type CountryCode } from '../phoneNumber/phoneNumbers';

function Globe() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <circle cx="12" cy="12" r="9" /><path d="M3 12h18M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9S9.5 5.6 12 3z" />
    </svg>
  );
}

export function Flag({ code }: { code: CountryCode | undefined }) {
  const flag = code ? flagEmoji(code) : '';
  return flag ? <span aria-hidden="true" style={{ fontSize: 18, lineHeight: 1 }}>{flag}</span> : <Globe />;
}

export const PICKER_BUTTON_STYLE = { display: 'flex', alignItems: 'center', gap: 4, borderRight: '1px solid var(--mantine-color-gray-4)', height: '100%' } as const;

/** What the country pickers' buttons show: the chosen country's flag and an arrow. */
export function CountryButtonFace({ country }: { country: CountryCode }) {
  return (
    <>
      <Flag code={country} />
      <span aria-hidden="true" style={{ fontSize: 10 }}>▾</span>
    </>
  );
}
