import { Group, Progress, Text } from '@mantine/core';
import { useEffect, useState } from 'react';
import { loadStrengthMeter, STRENGTH_LABELS, type StrengthMeter } from '../passwordStrength';

const COLOURS = ['red', 'red', 'yellow', 'teal', 'green'] as const;

/** The typed password's strength, as a bar and a word, updated as the user types. */
export function PasswordStrength({ password }: { password: string }) {
  const [meter, setMeter] = useState<StrengthMeter | null>(null);
  useEffect(() => {
    if (!password || meter) return;
    let current = true;
    loadStrengthMeter()
      .then((loaded) => current && setMeter(() => loaded))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [password, meter]);

  if (!password || !meter) return null;
  const score = meter(password);
  return (
    <Group gap="sm" wrap="nowrap" data-testid="password-strength">
      <Progress value={(score + 1) * 20} color={COLOURS[score]} size="sm" style={{ flex: 1 }} aria-hidden="true" />
      <Text size="sm" aria-live="polite">
        Strength: {STRENGTH_LABELS[score]}
      </Text>
    </Group>
  );
}
