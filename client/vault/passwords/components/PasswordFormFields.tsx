import { Button, Checkbox, CloseButton, Group, NumberInput, PasswordInput, Stack, Textarea, TextInput } from '@mantine/core';
import { useState } from 'react';
import { CHARACTER_SETS, clampLength, DEFAULT_GENERATOR, generatePassword, LENGTH_RANGE, type CharacterSet, type GeneratorOptions } from '../passwordGenerator';
import type { PasswordForm } from '../passwordEdits';
import { PasswordStrength } from './PasswordStrength';

const SET_LABELS: Record<CharacterSet, string> = { lower: 'a–z', upper: 'A–Z', digits: '0–9', symbols: 'Symbols' };

export const EMPTY_FORM: PasswordForm = { name: '', website_url: '', user_name: '', password: '', password_notes: '' };

const LABELS = {
  edit: { website: 'Website URL', websiteHint: undefined, userHint: undefined, passwordHint: 'Enter password' },
  create: { website: 'URL', websiteHint: 'Enter URL', userHint: 'Enter Username', passwordHint: 'Enter Password' },
} as const;

interface Props {
  mode: 'edit' | 'create';
  form: PasswordForm;
  onChange: (form: PasswordForm) => void;
  /** After "Generate Password" filled the field. */
  onGenerated?: () => void;
}

/** The entry's fields, shared by the edit and the create pane (their texts differ a little). */
export function PasswordFormFields({ mode, form, onChange, onGenerated }: Props) {
  const labels = LABELS[mode];
  const [generator, setGenerator] = useState<GeneratorOptions>(DEFAULT_GENERATOR);
  const chosenSets = (Object.keys(CHARACTER_SETS) as CharacterSet[]).filter((set) => generator.sets[set]);
  const set = (field: keyof PasswordForm) => (event: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
    onChange({ ...form, [field]: event.currentTarget.value });
  const clear = (field: keyof PasswordForm, label: string) =>
    form[field] ? <CloseButton size="sm" aria-label={`Clear ${label}`} onClick={() => onChange({ ...form, [field]: '' })} /> : null;

  return (
    <Stack gap="sm">
      <TextInput label="Name" placeholder="Name" value={form.name} onChange={set('name')} rightSection={mode === 'create' ? clear('name', 'Name') : null} />
      <TextInput label={labels.website} placeholder={labels.websiteHint} value={form.website_url} onChange={set('website_url')} />
      <TextInput label="Username" placeholder={labels.userHint} value={form.user_name} onChange={set('user_name')} />
      <Group gap="xs" align="flex-end" wrap="nowrap">
        <PasswordInput
          style={{ flex: 1 }}
          label="Password"
          placeholder={labels.passwordHint}
          value={form.password}
          onChange={set('password')}
          visibilityToggleButtonProps={{ 'aria-label': 'Show or hide the password' }}
        />
        {mode === 'edit' && clear('password', 'Password')}
      </Group>
      <PasswordStrength password={form.password} />
      <Group gap="sm" align="flex-end" wrap="wrap" role="group" aria-label="Generated password options">
        <NumberInput
          label="Length"
          w={90}
          min={LENGTH_RANGE.min}
          max={LENGTH_RANGE.max}
          clampBehavior="blur"
          allowDecimal={false}
          value={generator.length}
          onChange={(value) => setGenerator({ ...generator, length: typeof value === 'number' ? value : Number(value) })}
          onBlur={() => setGenerator({ ...generator, length: clampLength(generator.length) })}
        />
        {(Object.keys(CHARACTER_SETS) as CharacterSet[]).map((set) => (
          <Checkbox
            key={set}
            label={SET_LABELS[set]}
            checked={generator.sets[set]}
            // The last chosen set stays: a password needs some characters to be drawn from.
            disabled={generator.sets[set] && chosenSets.length === 1}
            onChange={(event) => setGenerator({ ...generator, sets: { ...generator.sets, [set]: event.currentTarget.checked } })}
            mb={8}
          />
        ))}
      </Group>
      <Button
        variant="light"
        disabled={form.password !== ''}
        onClick={() => {
          onChange({ ...form, password: generatePassword(undefined, generator) });
          onGenerated?.();
        }}
      >
        Generate Password
      </Button>
      <Textarea label="Notes" value={form.password_notes} onChange={set('password_notes')} autosize minRows={3} />
    </Stack>
  );
}
