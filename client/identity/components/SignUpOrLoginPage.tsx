import { Box, Button, Stack, Text } from '@mantine/core';
import { Link, useLocation } from 'react-router-dom';
import { Logo } from '../../core/ui/icons';
import { TEXTS } from '../identityTexts';
import { BrandStrip } from './BrandVisuals';

/** The narrow layout's start: sign up or sign in, passing on the navigation state and the query text. */
export default function SignUpOrLoginPage() {
  const location = useLocation();
  const passedState = {
    ...(location.state && typeof location.state === 'object' ? (location.state as Record<string, unknown>) : {}),
    search: location.search,
  };
  return (
    <Box data-testid="SignUpOrLoginPage" style={{ display: 'flex', justifyContent: 'center', minHeight: '100%' }} py="xl">
      <Stack align="center" gap="xl" w="100%" maw={480} my="auto">
        <Box c="blue.7"><Logo /></Box>
        <BrandStrip />
        <Text ta="center" size="lg" fw={500} px="md">{TEXTS.landingTagline}</Text>
        <Stack w="100%" px="md" gap="sm">
          <Button component={Link} to="/signup" state={passedState} fullWidth>Create Account</Button>
          <Button component={Link} to="/login" state={passedState} variant="outline" fullWidth>Log In</Button>
        </Stack>
      </Stack>
    </Box>
  );
}
