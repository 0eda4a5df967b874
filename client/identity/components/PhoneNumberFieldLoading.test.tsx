import { afterEach, expect, it, vi } from 'vitest';

afterEach(async () => (await import('@testing-library/react')).cleanup());

it('digits typed before the numbering metadata arrives are formatted and reported again once it is in', async () => {
  // Fresh modules, so that the metadata the shared setup loaded is not there yet.
  vi.resetModules();
  const [{ act, fireEvent, render, screen }, { MantineProvider }, { useState }, { PhoneNumberField }, phone] = await Promise.all([
    import('@testing-library/react'),
    import('@mantine/core'),
    import('react'),
    import('./PhoneNumberField'),
    import('../phoneNumber/phoneNumbers'),
  ]);
  // The field asks for the metadata itself; held back here until the digits are typed.
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  const load = phone.loadPhoneNumbers;
  vi.spyOn(phone, 'loadPhoneNumbers').mockImplementation(() => held.then(load));
  function Harness() {
    const [value, setValue] = useState('');
    return (
      <MantineProvider>
        <PhoneNumberField value={value} onChange={setValue} placeholder="Mobile Number" />
        <output data-testid="e164">{value}</output>
      </MantineProvider>
    );
  }
  render(<Harness />);
  const input = screen.getByPlaceholderText<HTMLInputElement>('Mobile Number');
  // With the trunk prefix: only the metadata knows that the leading 1 is not part of the number.
  fireEvent.change(input, { target: { value: '12015550123' } });
  expect(input.value).toBe('12015550123');
  expect(screen.getByTestId('e164').textContent).toBe('+112015550123');

  await act(async () => {
    release();
    await load();
  });
  expect(input.value).toBe('1 (201) 555-0123');
  expect(screen.getByTestId('e164').textContent).toBe('+12015550123');
  // Importing a second copy of the interface libraries takes most of it on a loaded machine.
}, 90_000);
