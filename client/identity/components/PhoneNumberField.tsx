import { CloseButton, Combobox, Group, Input, Modal, ScrollArea, Stack, Text, TextInput, UnstyledButton, useCombobox } from '@mantine/core';
import classes from './phoneNumberField.module.css';
import { useEffect, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import {
  allCountries,
  countryOption,
  DEFAULT_COUNTRY,
  editNationalNumber,
  filterCountries,
  flagEmoji,
  formatNational,
  internationalInput,
  splitE164,
  toE164,
  type CountryCode,
  type CountryOption,
} from '../phoneNumber/phoneNumbers';
import { usePhoneNumbersLoaded } from '../phoneNumber/usePhoneNumbersLoaded';

/** After a country is chosen, the number input takes the focus this much later. */
const FOCUS_DELAY_MS = 200;

export interface PhoneNumberFieldProps {
  /** The number in E.164 form, or "" when empty. */
  value: string;
  onChange: (e164: string) => void;
  /** Enter in the number input runs the screen's submit action. */
  onSubmit?: () => void;
  placeholder?: string;
  label?: string;
  error?: string | null;
  disabled?: boolean;
  autoFocus?: boolean;
  required?: boolean;
}

function Globe() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <circle cx="12" cy="12" r="9" /><path d="M3 12h18M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9S9.5 5.6 12 3z" />
    </svg>
  );
}

function Flag({ code }: { code: CountryCode | undefined }) {
  const flag = code ? flagEmoji(code) : '';
  return flag ? <span aria-hidden="true" style={{ fontSize: 18, lineHeight: 1 }}>{flag}</span> : <Globe />;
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

const PICKER_BUTTON_STYLE = { display: 'flex', alignItems: 'center', gap: 4, borderRight: '1px solid var(--mantine-color-gray-4)', height: '100%' } as const;

/** What the pickers' buttons show: the chosen country's flag and an arrow. */
function PickerButtonFace({ country }: { country: CountryCode }) {
  return (
    <>
      <Flag code={country} />
      <span aria-hidden="true" style={{ fontSize: 10 }}>▾</span>
    </>
  );
}

/** The wide layout's list: "United States +1" first, then every country by label; a search shows the matches. */
function pickerEntries(query: string): { key: string; option: CountryOption }[] {
  if (query.trim()) return filterCountries(allCountries(), query).map((option) => ({ key: option.code, option }));
  return [{ key: 'first-US', option: countryOption(DEFAULT_COUNTRY) }, ...allCountries().map((option) => ({ key: option.code, option }))];
}

function CountryPopover({ country, onChoose, disabled }: { country: CountryCode; onChoose: (c: CountryCode) => void; disabled?: boolean }) {
  const [query, setQuery] = useState('');
  const combobox = useCombobox({
    onDropdownClose: () => {
      combobox.resetSelectedOption();
      setQuery('');
    },
    onDropdownOpen: () => combobox.focusSearchInput(),
  });
  const entries = useMemo(() => pickerEntries(query), [query]);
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
          <PickerButtonFace country={country} />
        </UnstyledButton>
      </Combobox.Target>
      <Combobox.Dropdown>
        <Combobox.Search value={query} onChange={(e) => setQuery(e.currentTarget.value)} placeholder="Search Countries" />
        <Combobox.Options>
          <ScrollArea.Autosize mah={280} type="scroll">
            {entries.length === 0 && <Combobox.Empty>Nothing found</Combobox.Empty>}
            {entries.map(({ key, option }) => (
              <Combobox.Option value={key} key={key} active={option.code === country}>
                <CountryRow option={option} />
              </Combobox.Option>
            ))}
          </ScrollArea.Autosize>
        </Combobox.Options>
      </Combobox.Dropdown>
    </Combobox>
  );
}

function CountryScreen({ country, onChoose, disabled }: { country: CountryCode; onChoose: (c: CountryCode) => void; disabled?: boolean }) {
  const [opened, setOpened] = useState(false);
  const [query, setQuery] = useState('');
  const options = useMemo(() => filterCountries(allCountries(), query), [query]);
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
        <PickerButtonFace country={country} />
      </UnstyledButton>
      <Modal opened={opened} onClose={close} fullScreen title="Select Country" transitionProps={{ duration: 0 }}>
        <Stack gap="sm">
          <TextInput placeholder="Search" value={query} onChange={(e) => setQuery(e.currentTarget.value)} data-autofocus />
          <Text fw={600}>Countries</Text>
          <Stack gap={0} role="listbox" aria-label="Countries">
            {options.map((option) => (
              <UnstyledButton
                key={option.code}
                role="option"
                aria-selected={option.code === country}
                py={10}
                onClick={() => {
                  onChoose(option.code);
                  close();
                }}
              >
                <CountryRow option={option} />
              </UnstyledButton>
            ))}
          </Stack>
        </Stack>
      </Modal>
    </>
  );
}

/**
 * A country selector and a number input that formats the digits for the country as they are typed
 * and reports the number in E.164 form.
 */
export function PhoneNumberField({ value, onChange, onSubmit, placeholder, label, error, disabled, autoFocus, required }: PhoneNumberFieldProps) {
  const layout = useLayoutMode();
  const [initial] = useState(() => splitE164(value));
  const [country, setCountry] = useState<CountryCode>(initial.country);
  const [text, setText] = useState(() => formatNational(initial.digits, initial.country));
  const [digits, setDigits] = useState(initial.digits);
  // The last value this field reported or was given: a different one comes from outside.
  const [knownValue, setKnownValue] = useState(value);
  const input = useRef<HTMLInputElement>(null);
  const caret = useRef<number | null>(null);
  const focusTimer = useRef<number | undefined>(undefined);

  // A value set from outside (a cleared form, a number filled in) replaces what is being edited.
  if (value !== knownValue) {
    setKnownValue(value);
    const next = splitE164(value, country);
    if (next.digits !== digits || (value && next.country !== country)) {
      setCountry(next.country);
      setDigits(next.digits);
      setText(formatNational(next.digits, next.country));
    }
  }

  const emit = (nextDigits: string, nextCountry: CountryCode) => {
    const e164 = toE164(nextDigits, nextCountry);
    setKnownValue(e164);
    if (e164 !== value) onChange(e164);
  };

  // What was typed before the numbering metadata arrived is formatted and reported again with it.
  const metadataLoaded = usePhoneNumbersLoaded();
  const [loadedOnMount] = useState(metadataLoaded);
  useEffect(() => {
    if (!metadataLoaded || loadedOnMount) return;
    // The metadata arrives from outside React, once; the shown text and the reported number follow it.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setText(formatNational(digits, country));
    emit(digits, country);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [metadataLoaded]);

  useEffect(() => () => window.clearTimeout(focusTimer.current), []);
  useEffect(() => {
    if (caret.current !== null && input.current && document.activeElement === input.current) {
      input.current.setSelectionRange(caret.current, caret.current);
    }
    caret.current = null;
  }, [text]);


  const onInput = (event: ChangeEvent<HTMLInputElement>) => {
    const target = event.currentTarget;
    // A whole international number (pasted, say) picks its own country.
    const international = internationalInput(target.value);
    if (international) {
      const formatted = formatNational(international.digits, international.country);
      caret.current = formatted.length;
      setCountry(international.country);
      setText(formatted);
      setDigits(international.digits);
      emit(international.digits, international.country);
      return;
    }
    const inputType = (event.nativeEvent as InputEvent).inputType ?? '';
    const edit = editNationalNumber(text, target.value, target.selectionStart ?? target.value.length, country, inputType === 'deleteContentForward');
    caret.current = edit.caret;
    setText(edit.text);
    setDigits(edit.digits);
    emit(edit.digits, country);
  };

  const chooseCountry = (next: CountryCode) => {
    setCountry(next);
    setText(formatNational(digits, next));
    emit(digits, next);
    window.clearTimeout(focusTimer.current);
    focusTimer.current = window.setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && onSubmit) {
      event.preventDefault();
      onSubmit();
    }
  };

  const Picker = layout === 'narrow' ? CountryScreen : CountryPopover;
  return (
    <Input.Wrapper label={label} error={error} required={required}>
      <Group
        gap={0}
        wrap="nowrap"
        className={classes.frame}
        style={{
          border: `1px solid ${error ? 'var(--mantine-color-error)' : 'var(--mantine-color-gray-4)'}`,
          borderRadius: 'var(--mantine-radius-md)',
          height: 36,
          background: 'var(--mantine-color-body)',
        }}
      >
        <Picker country={country} onChoose={chooseCountry} disabled={disabled} />
        <Text size="sm" px={8} c="dimmed" aria-hidden="true">+{countryOption(country).callingCode}</Text>
        <input
          ref={input}
          type="tel"
          inputMode="tel"
          autoComplete="tel-national"
          aria-label={placeholder ?? label ?? 'Mobile Number'}
          aria-invalid={Boolean(error)}
          placeholder={placeholder}
          value={text}
          onChange={onInput}
          onKeyDown={onKeyDown}
          disabled={disabled}
          autoFocus={autoFocus}
          className={classes.number}
          style={{ flex: 1, minWidth: 0, border: 'none', background: 'transparent', font: 'inherit', fontSize: 14, paddingRight: 8 }}
        />
        {text && !disabled && (
          <CloseButton size="sm" mr={6} aria-label="Clear number" onClick={() => {
            setText('');
            setDigits('');
            emit('', country);
            input.current?.focus();
          }} />
        )}
      </Group>
    </Input.Wrapper>
  );
}
