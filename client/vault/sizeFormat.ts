const UNITS = ['B', 'kB', 'MB', 'GB', 'TB', 'PB', 'EB', 'ZB', 'YB'] as const;

/**
 * Decimal units with a step of 1000 (the unit index is floor(log10(bytes) / 3), found by division so
 * that 1000 is "1 kB" in every engine), at most `maxFractionDigits` fraction digits in the locale's format.
 */
export function formatSize(bytes: number | undefined, maxFractionDigits = 2, locale?: string): string {
  const value = typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : 0;
  if (value < 1) return `${value} B`;
  let unit = 0;
  while (unit < UNITS.length - 1 && value >= 1000 ** (unit + 1)) unit++;
  const scaled = value / 1000 ** unit;
  return `${new Intl.NumberFormat(locale, { maximumFractionDigits: maxFractionDigits }).format(scaled)} ${UNITS[unit]}`;
}
