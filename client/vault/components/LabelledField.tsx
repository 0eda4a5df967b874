import { Stack, Text } from '@mantine/core';

/** A dimmed label over its value, as the vault's details panes show them. */
export function LabelledField({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <Stack gap={2}>
      <Text size="sm" c="dimmed">
        {label}
      </Text>
      {children}
    </Stack>
  );
}
