import { afterEach, expect, it, vi } from 'vitest';

afterEach(async () => (await import('@testing-library/react')).cleanup());

/** A gate that holds a module's import back until it is opened. */
function gate() {
  let open = () => {};
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { open, opened };
}

/**
 * The field on fresh modules, so that nothing the shared setup loaded is there yet: the numbering
 * metadata and the country pickers each arrive only once their gate opens.
 */
async function freshField() {
  vi.resetModules();
  const metadata = gate();
  const pickers = gate();
  vi.doMock('libphonenumber-js', async () => {
    await metadata.opened;
    return vi.importActual('libphonenumber-js');
  });
  vi.doMock('./CountryPickers', async () => {
    await pickers.opened;
    return vi.importActual('./CountryPickers');
  });
  const [testing, { MantineProvider }, { useState }, { PhoneNumberField }, phone, { countryPickerLoader }] = await Promise.all([
    import('@testing-library/react'),
    import('@mantine/core'),
    import('react'),
    import('./PhoneNumberField'),
    import('../phoneNumber/phoneNumbers'),
    import('./countryPickerLoader'),
  ]);
  function Harness() {
    const [value, setValue] = useState('');
    return (
      <MantineProvider>
        <PhoneNumberField value={value} onChange={setValue} placeholder="Mobile Number" />
        <output data-testid="e164">{value}</output>
      </MantineProvider>
    );
  }
  testing.render(<Harness />);
  const { act, screen } = testing;
  return {
    ...testing,
    input: screen.getByPlaceholderText<HTMLInputElement>('Mobile Number'),
    e164: () => screen.getByTestId('e164').textContent,
    /** Lets the metadata in and waits until the field has it. */
    metadataArrives: () => act(async () => {
      metadata.open();
      await phone.loadPhoneNumbers();
    }),
    pickersArrive: () => act(async () => {
      pickers.open();
      await countryPickerLoader.load();
    }),
  };
}

// Importing a second copy of the interface libraries takes most of each test on a loaded machine.
const SLOW_IMPORTS_MS = 90_000;

it('digits typed before the numbering metadata arrives are formatted and reported again once it is in', async () => {
  const { fireEvent, screen, input, e164, metadataArrives, pickersArrive } = await freshField();
  // With the trunk prefix: only the metadata knows that the leading 1 is not part of the number.
  fireEvent.change(input, { target: { value: '12015550123' } });
  expect(input.value).toBe('12015550123');
  expect(e164()).toBe('+112015550123');

  await pickersArrive();
  await metadataArrives();
  expect(input.value).toBe('1 (201) 555-0123');
  expect(e164()).toBe('+12015550123');
  // A picker that was there before the metadata lists every country once it is in.
  fireEvent.click(screen.getByRole('button', { name: 'Country: United States +1' }));
  expect(screen.getByText('Germany +49')).toBeTruthy();
}, SLOW_IMPORTS_MS);

it('the country button pressed before the pickers arrive opens the picker once they and the metadata are in', async () => {
  const { fireEvent, screen, input, metadataArrives, pickersArrive } = await freshField();
  // The field takes a number at once, with the default country's button in the picker's place.
  fireEvent.change(input, { target: { value: '2015550123' } });
  fireEvent.click(screen.getByRole('button', { name: 'Country: United States +1' }));
  await pickersArrive();
  // Only the default country would be on offer without the metadata, so the picker waits for it too.
  expect(screen.queryByPlaceholderText('Search Countries')).toBeNull();
  await metadataArrives();
  fireEvent.change(await screen.findByPlaceholderText('Search Countries'), { target: { value: 'germ' } });
  fireEvent.click(screen.getByText('Germany +49'));
  expect(screen.getByRole('button', { name: 'Country: Germany +49' })).toBeTruthy();
  expect(input.value.replace(/\D/g, '')).toBe('2015550123');
}, SLOW_IMPORTS_MS);
