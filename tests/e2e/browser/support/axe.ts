// Accessibility checks with axe-core on the page as it stands.
import AxeBuilder from '@axe-core/playwright';
import { expect, type Page } from '@playwright/test';

/** The serious and critical violations on the page, one line each with the offending elements. */
export async function graveViolations(page: Page): Promise<string[]> {
  const { violations } = await new AxeBuilder({ page }).analyze();
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.help} [${v.nodes.slice(0, 5).map((n) => `${n.target.join(' ')}: ${n.failureSummary ?? ''}`).join(' | ')}]`);
}

/** No serious or critical accessibility violation on the page as it is now. */
export async function expectAccessible(page: Page, step: string): Promise<void> {
  expect(await graveViolations(page), step).toEqual([]);
}
