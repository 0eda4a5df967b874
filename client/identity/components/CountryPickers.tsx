// The country pickers of the phone number field: a chunk of their own, fetched after the first paint.
import { Combobox, Group, Modal, ScrollArea, Stack, Text, TextInput, UnstyledButton, useCombobox } from '@mantine/core';
import { useEffect, useState } from 'react';
import { allCountries, countryOption, DEFAULT_COUNTRY, filterCountries, type CountryCode, type CountryOption } from '../phoneNumber/phoneNumbers';
import { usePhoneNumbersLoaded } from '../phoneNumber/usePhoneNumbersLoaded';
import { CountryButtonFace, Flag, PICKER_BUTTON_STYLE } from './CountryButtonFace';

export interface CountryPickerProps {
  country: CountryCode;
  onChoose: (country: CountryCode) => void;
  disabled?: boolean;
  /** Opens as it mounts (its button was pressed before this chunk arrived), then tells `onOpenedAtOnce`. */
  openAtOnce?: boolean;
  onOpenedAtOnce?: () => void;
}

/** A country's row in either picker: its flag and "Name +code". */
function CountryRow({ option }: { option: CountryOption }) {
  return (
    <Group gap={8} wrap="nowrap">
      <Flag code={option.code} />
      <span>{option.label}</span>
    </Group>
  );
}

/** The wide layout's list: "United States +1" first, then every country by label; a search shows the matches. */
function pickerEntries(query: string): { key: string; option: CountryOption }[] {
  if (query.trim()) return filterCountries(allCountries(), query).map((option) => ({ key: option.code, option }));
  return [{ key: 'first-US', option: countryOption(DEFAULT_COUNTRY) }, ...allCountries().map((option) => ({ key: option.code, option }))];
}

// The lists are rendered only while their picker is open (the sorted countries are built once, on the
// first opening) and again when the metadata arrives.

function PopoverOptions({ query, country }: { query: string; country: CountryCode }) {
  usePhoneNumbersLoaded();
  const entries = pickerEntries(query);
  return (
    <ScrollArea.Autosize mah={280} type="scroll">
      {entries.length === 0 && <Combobox.Empty>Nothing found</Combobox.Empty>}
      {entries.map(({ key, option }) => (
        <Combobox.Option value={key} key={key} active={option.code === country}>
          <CountryRow option={option} />
        </Combobox.Option>
      ))}
    </ScrollArea.Autosize>
  );
}

export function CountryPopover({ country, onChoose, disabled, openAtOnce, onOpenedAtOnce }: CountryPickerProps) {
  const [query, setQuery] = useState('');
  const combobox = useCombobox({
    onDropdownClose: () => {
      combobox.resetSelectedOption();
      setQuery('');
    },
    onDropdownOpen: () => combobox.focusSearchInput(),
  });
  useEffect(() => {
    if (!openAtOnce) return;
    combobox.openDropdown();
    onOpenedAtOnce?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only as it mounts
  }, []);
  return (
    <Combobox
      store={combobox}
      width={320}
      position="bottom-start"
      withinPortal
      onOptionSubmit={(value) => {
        onChoose(value.replace(/^first-/, '') as CountryCode);
        combobox.closeDropdown();
      }}
    >
      <Combobox.Target withAriaAttributes={false}>
        <UnstyledButton
          aria-label={`Country: ${countryOption(country).label}`}
          disabled={disabled}
          onClick={() => combobox.toggleDropdown()}
          px={10}
          style={PICKER_BUTTON_STYLE}
        >
          <CountryButtonFace country={country} />
        </UnstyledButton>
      </Combobox.Target>
      <Combobox.Dropdown>
        <Combobox.Search value={query} onChange={(e) => setQuery(e.currentTarget.value)} placeholder="Search Countries" />
        <Combobox.Options>
          <PopoverOptions query={query} country={country} />
        </Combobox.Options>
      </Combobox.Dropdown>
    </Combobox>
  );
}

function ScreenOptions({ query, country, onChoose }: { query: string; country: CountryCode; onChoose: (c: CountryCode) => void }) {
  usePhoneNumbersLoaded();
  const options = filterCountries(allCountries(), query);
  return (
    <Stack gap={0} role="listbox" aria-label="Countries">
      {options.map((option) => (
        <UnstyledButton key={option.code} role="option" aria-selected={option.code === country} py={10} onClick={() => onChoose(option.code)}>
          <CountryRow option={option} />
        </UnstyledButton>
      ))}
    </Stack>
  );
}

export function CountryScreen({ country, onChoose, disabled, openAtOnce = false, onOpenedAtOnce }: CountryPickerProps) {
  const [opened, setOpened] = useState(openAtOnce);
  useEffect(() => {
    if (openAtOnce) onOpenedAtOnce?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only as it mounts
  }, []);
  const [query, setQuery] = useState('');
  const close = () => {
    setOpened(false);
    setQuery('');
  };
  return (
    <>
      <UnstyledButton
        aria-label={`Country: ${countryOption(country).label}`}
        disabled={disabled}
        onClick={() => setOpened(true)}
        px={10}
        style={PICKER_BUTTON_STYLE}
      >
        <CountryButtonFace country={country} />
      </UnstyledButton>
      <Modal opened={opened} onClose={close} fullScreen title="Select Country" transitionProps={{ duration: 0 }}>
        <Stack gap="sm">
          <TextInput placeholder="Search" value={query} onChange={(e) => setQuery(e.currentTarget.value)} data-autofocus />
          <Text fw={600}>Countries</Text>
          <ScreenOptions
            query={query}
            country={country}
            onChoose={(chosen) => {
              onChoose(chosen);
              close();
            }}
          />
        </Stack>
      </Modal>
    </>
  );
}
