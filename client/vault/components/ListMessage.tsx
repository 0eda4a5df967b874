import { Stack, Text } from '@mantine/core';

/** What a vault list shows instead of rows: "No Notes", "No Folders" and the like. */
export function ListMessage({ heading, text }: { heading: string; text: string }) {
  return (
    <Stack align="center" gap={4} p="xl">
      <Text fw={600}>{heading}</Text>
      <Text size="sm" c="dimmed" ta="center">
        {text}
      </Text>
    </Stack>
  );
}

/** A search's "No Results" (its line left-aligned where it wraps). */
export function NoResults({ term }: { term: string }) {
  return (
    <Stack align="center" gap={4} p="xl">
      <Text fw={600}>No Results</Text>
      <Text size="sm" c="dimmed">
        Sorry, there are no matches for "{term}"
      </Text>
    </Stack>
  );
}
