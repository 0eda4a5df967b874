import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { encryptPassword } from '../passwordCipher';
import type { PasswordEntry } from '../passwordRecords';
import { PasswordDetails } from './PasswordDetails';

vi.mock('../../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));
vi.mock('../../../core/settings/settings', () => ({ settings: { PASSWORD_PUBLIC_KEY: 'test-passphrase' } }));

afterEach(cleanup);

function show(entry: PasswordEntry) {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MantineProvider>
        <PasswordDetails entry={entry} />
      </MantineProvider>
    </QueryClientProvider>,
  );
}

describe('the password view', () => {
  it('shows the password masked, and plain after the eye button', () => {
    show({ password_id: '1', name: 'Bank', password: encryptPassword('s3cret <b>', 'test-passphrase') });
    expect(screen.getByTestId('password-value').textContent).not.toContain('s3cret');
    fireEvent.click(screen.getByRole('button', { name: 'Show Password' }));
    expect(screen.getByTestId('password-value').textContent).toBe('s3cret <b>');
  });

  it.each([
    ['another passphrase', encryptPassword('s3cret', 'other-passphrase')],
    ['text that is no cipher at all', '<script>alert(1)</script>'],
  ])('says a password under %s cannot be read, with nothing to reveal or copy', (_, stored) => {
    show({ password_id: '1', name: 'Bank', password: stored });
    expect(screen.getByTestId('password-value').textContent).toBe('This password cannot be read.');
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Show Password' }).disabled).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Copy Password' }).disabled).toBe(true);
  });

  it('opens an entry without any content in the edit form at once', () => {
    show({ password_id: '1' });
    expect(screen.getByText('Edit Password')).toBeTruthy();
  });
});
