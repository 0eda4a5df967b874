import { Button, Center, Stack, Text, Title } from '@mantine/core';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { trackException } from '../notifications/telemetry/telemetry';

interface State {
  failed: boolean;
}

/** Replaces the page after any rendering failure below it, and reports the failure. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    trackException(error, { errorId: 'render', info: info.componentStack ?? '' });
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <Center h="100vh" p="xl">
        <Stack align="center" gap="sm" maw={480}>
          <Title order={2} ta="center">Oops! Something went wrong.</Title>
          <Text ta="center">The error has been reported to our support team.</Text>
          <Text ta="center">Please click the button below to reload the application.</Text>
          <Button mt="md" onClick={() => window.location.reload()}>
            Reload
          </Button>
        </Stack>
      </Center>
    );
  }
}
