import { MantineProvider } from '@mantine/core';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { countryPickerLoader } from './countryPickerLoader';
import { PhoneNumberField } from './PhoneNumberField';

function Harness({ initial = '', onSubmit }: { initial?: string; onSubmit?: () => void }) {
  const [value, setValue] = useState(initial);
  return (
    <MantineProvider>
      <PhoneNumberField value={value} onChange={setValue} onSubmit={onSubmit} placeholder="Mobile Number" />
      <output data-testid="e164">{value}</output>
      <button type="button" onClick={() => setValue('')}>reset</button>
    </MantineProvider>
  );
}

const input = () => screen.getByPlaceholderText<HTMLInputElement>('Mobile Number');
const e164 = () => screen.getByTestId('e164').textContent;

// The app fetches the pickers after its first paint; these tests start with them in.
beforeAll(() => countryPickerLoader.load());
afterEach(cleanup);

describe('phone number field', () => {
  it('formats as typed and reports E.164 for the default country', () => {
    render(<Harness />);
    expect(screen.getByRole('button', { name: 'Country: United States +1' })).toBeTruthy();
    fireEvent.change(input(), { target: { value: '2015550123', selectionStart: 10 } });
    expect(input().value).toBe('(201) 555-0123');
    expect(e164()).toBe('+12015550123');
  });

  it('choosing a country re-reads the digits and focuses the number 200 ms later', () => {
    vi.useFakeTimers();
    try {
      render(<Harness />);
      fireEvent.change(input(), { target: { value: '07400123456' } });
      fireEvent.click(screen.getByRole('button', { name: 'Country: United States +1' }));
      fireEvent.change(screen.getByPlaceholderText('Search Countries'), { target: { value: 'united king' } });
      fireEvent.click(screen.getByText('United Kingdom +44'));
      expect(e164()).toBe('+447400123456');
      expect(input().value).toBe('07400 123456');
      expect(document.activeElement).not.toBe(input());
      act(() => {
        vi.advanceTimersByTime(200);
      });
      expect(document.activeElement).toBe(input());
    } finally {
      vi.useRealTimers();
    }
  });

  it('starts from a stored number and follows a value cleared from outside', () => {
    render(<Harness initial="+4930123456" />);
    expect(screen.getByRole('button', { name: 'Country: Germany +49' })).toBeTruthy();
    expect(input().value.replace(/\D/g, '')).toBe('30123456');
    fireEvent.click(screen.getByText('reset'));
    expect(input().value).toBe('');
    expect(e164()).toBe('');
  });

  it('a pasted international number picks its country', () => {
    render(<Harness />);
    fireEvent.change(input(), { target: { value: '+44 7400 123456' } });
    expect(screen.getByRole('button', { name: 'Country: United Kingdom +44' })).toBeTruthy();
    expect(input().value).toBe('07400 123456');
    expect(e164()).toBe('+447400123456');
  });

  it('Enter runs the submit action', () => {
    const onSubmit = vi.fn();
    render(<Harness onSubmit={onSubmit} />);
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledOnce();
  });
});
