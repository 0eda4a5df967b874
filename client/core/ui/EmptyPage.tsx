import { Center, Stack, Text, Title } from '@mantine/core';

/** A heading and a line of explanation, centred in the space it is given. */
export function EmptyState({ heading, text }: { heading: string; text: string }) {
  return (
    <Center style={{ flex: 1 }} h="100%" p="xl">
      <Stack align="center" gap="xs" maw={420}>
        <Title order={3}>{heading}</Title>
        <Text c="dimmed" ta="center">
          {text}
        </Text>
      </Stack>
    </Center>
  );
}

/** A page header over an empty state. */
export function EmptyPage({ title, heading, text }: { title: string; heading: string; text: string }) {
  return (
    <Stack h="100%" gap={0}>
      <Title order={1} size="h2" p="lg" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        {title}
      </Title>
      <EmptyState heading={heading} text={text} />
    </Stack>
  );
}
