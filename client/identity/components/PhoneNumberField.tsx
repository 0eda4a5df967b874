import { CloseButton, Group, Input, Text, UnstyledButton } from '@mantine/core';
import classes from './phoneNumberField.module.css';
import { useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useLateModule } from '../../core/ui/lateModule';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import {
  countryOption,
  editNationalNumber,
  formatNational,
  internationalInput,
  loadPhoneNumbers,
  splitE164,
  toE164,
  type CountryCode,
} from '../phoneNumber/phoneNumbers';
import { usePhoneNumbersLoaded } from '../phoneNumber/usePhoneNumbersLoaded';
import { CountryButtonFace, PICKER_BUTTON_STYLE } from './CountryButtonFace';
import { countryPickerLoader } from './countryPickerLoader';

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

/**
 * The country picker of the layout, or its button until the pickers arrive: pressed before then, it
 * fetches them with the metadata, and the picker opens as soon as both are in.
 */
function CountryPicker({ country, onChoose, disabled }: { country: CountryCode; onChoose: (c: CountryCode) => void; disabled?: boolean }) {
  const layout = useLayoutMode();
  const pickers = useLateModule(countryPickerLoader);
  const metadataLoaded = usePhoneNumbersLoaded();
  const [pressedEarly, setPressedEarly] = useState(false);
  if (pickers && (!pressedEarly || metadataLoaded)) {
    const Picker = layout === 'narrow' ? pickers.CountryScreen : pickers.CountryPopover;
    return <Picker country={country} onChoose={onChoose} disabled={disabled} openAtOnce={pressedEarly} onOpenedAtOnce={() => setPressedEarly(false)} />;
  }
  return (
    <UnstyledButton
      aria-label={`Country: ${countryOption(country).label}`}
      disabled={disabled}
      onClick={() => {
        setPressedEarly(true);
        void Promise.all([countryPickerLoader.load(), loadPhoneNumbers()]).catch(() => setPressedEarly(false));
      }}
      px={10}
      style={PICKER_BUTTON_STYLE}
    >
      <CountryButtonFace country={country} />
    </UnstyledButton>
  );
}

/**
 * A country selector and a number input that formats the digits for the country as they are typed
 * and reports the number in E.164 form.
 */
export function PhoneNumberField({ value, onChange, onSubmit, placeholder, label, error, disabled, autoFocus, required }: PhoneNumberFieldProps) {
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
        <CountryPicker country={country} onChoose={chooseCountry} disabled={disabled} />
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
