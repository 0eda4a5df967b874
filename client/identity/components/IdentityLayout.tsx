import { Box, Button, Stack, Text, TextInput, Title } from '@mantine/core';
import type { ReactNode } from 'react';
import { formatInternational } from '../phoneNumber/phoneNumbers';
import { TEXTS } from '../identityTexts';

/** The column the identity steps sit in, at most 400 px wide, centred. */
export function StepColumn({ children }: { children: ReactNode }) {
  return (
    <Box style={{ flex: 1, minWidth: 0, display: 'flex', justifyContent: 'center', overflowY: 'auto' }} py="xl" px="md">
      <Stack w="100%" maw={400} gap="md" my="auto">
        {children}
      </Stack>
    </Box>
  );
}

export function BackButton({ onClick }: { onClick: () => void }) {
  return (
    <Button variant="subtle" px={0} onClick={onClick} style={{ alignSelf: 'flex-start' }}>
      ‹ Back
    </Button>
  );
}

/** The two notes under every "Get Code". */
export function CodeDeliveryNotes() {
  return (
    <Stack gap={4}>
      <Text size="xs" c="dimmed">{TEXTS.codeDeliveryNote}</Text>
      <Text size="xs" c="dimmed">{TEXTS.ratesNote}</Text>
    </Stack>
  );
}

/** "Enter verification code" with the number the code went to. */
export function CodeSentHeader({ mobileNumber }: { mobileNumber: string }) {
  return (
    <Stack gap={6}>
      <Title order={1} size="h2">{TEXTS.codeHeading}</Title>
      <Text size="sm">{TEXTS.codeSentTo}</Text>
      <Text size="sm" fw={600} data-testid="code-sent-to">{formatInternational(mobileNumber)}</Text>
    </Stack>
  );
}

/** The field the texted code is typed into; Enter verifies. Spaces around the code are dropped. */
export function VerificationCodeInput({ value, onChange, onEnter, error, maxLength }: {
  value: string;
  onChange: (code: string) => void;
  onEnter: () => void;
  error?: string | null;
  maxLength?: number;
}) {
  return (
    <TextInput
      placeholder="Verification Code"
      aria-label="Verification Code"
      autoComplete="one-time-code"
      inputMode="numeric"
      maxLength={maxLength}
      value={value}
      onChange={(event) => onChange(event.currentTarget.value.trim())}
      onKeyDown={(event) => {
        if (event.key === 'Enter') onEnter();
      }}
      error={error}
      autoFocus
    />
  );
}
